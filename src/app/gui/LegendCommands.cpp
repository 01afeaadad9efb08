// The drawing window's editing of legend lines already drawn: the
// selection the canvas asks for, deleting, the properties (kind, curve type,
// magnification), the picks moved, inserted and removed, and drawing every
// legend again after the definitions changed; each change one step to undo.
// The rules are cad::LegendEditor's; this file turns them into undo steps
// and shows their outcome.
#include "app/gui/DrawingWindow.h"

#include "app/gui/LayersPanel.h"
#include "app/gui/LegendPropertiesDialog.h"
#include "base/Message.h"

#include <QFileSystemWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUndoStack>

namespace quillane::gui {

// One edit of the legends: done when it was pushed (or, inside a macro, at
// its first redo), then undone and done again by the editor.
class DrawingWindow::LegendEditStep final : public QUndoCommand {
public:
    using Edit = std::function<void(cad::LegendEditor&)>;
    // `edit`: what the first redo does; none when it is done already.
    LegendEditStep(DrawingWindow& window, Tab& tab, const QString& text, Edit edit,
                   QUndoCommand* parent = nullptr)
        : QUndoCommand(text, parent), window_(window), document_(tab.document),
          edit_(std::move(edit)), recorded_(!edit_)
    {
    }

    // Does one of three things. A step made with an edit runs it at the first call. A step made
    // for an edit already done does nothing at the first call, which is the push's own. Later
    // calls let the editor redo its entry. So push, undo, redo on a finished edit gives: nothing,
    // editor->Undo(), editor->Redo().
    void redo() override
    {
        cad::LegendEditor* editor = Editor();
        if (editor == nullptr) {
            return;
        }
        // The function is moved out and edit_ set to null by hand, since a moved-from
        // std::function may still hold something. Later calls then fall through to the editor's
        // Redo() and do not run the edit a second time.
        if (edit_) {
            const std::size_t before = editor->UndoDepth();
            Edit edit = std::move(edit_);
            edit_ = nullptr;
            edit(*editor);
            // Growth of the editor's undo depth is the sign that the edit changed something: 3
            // before and 4 after is recorded, 3 and 3 is not. Without this, undoing an edit that
            // did nothing would take back the entry of an earlier step.
            recorded_ = editor->UndoDepth() > before;
        } else if (recorded_ && !first_) {
            editor->Redo();
        }
        first_ = false;
        Changed();
    }
    // Takes back one entry of the editor's own undo list, so that list and the window's undo stack
    // must stay in step: each recorded step stands for one entry there, and the steps are undone
    // in stack order.
    void undo() override
    {
        if (cad::LegendEditor* editor = Editor(); editor != nullptr && recorded_) {
            editor->Undo();
        }
        Changed();
    }

private:
    // Looked up afresh each time, since the tab may be closed while the step still exists. Null
    // then, and redo() and undo() leave the editor alone.
    cad::LegendEditor* Editor() const
    {
        Tab* tab = window_.TabOf(document_.get());
        return tab != nullptr ? window_.LegendsOf(*tab) : nullptr;
    }
    // Brings canvas and layers panel in line with the drawing after either direction. The panel is
    // refreshed later, not at once, because the step may run inside an event of the panel itself.
    void Changed()
    {
        if (Tab* tab = window_.TabOf(document_.get())) {
            window_.ShowLegendSelection(*tab);
        }
        window_.layers_->RefreshSoon();
    }

    DrawingWindow& window_;
    // Held as a shared owner, so the document lives as long as the step does and its address, by
    // which TabOf() finds the tab, cannot pass to another document meanwhile.
    std::shared_ptr<cad::BuiltinDocument> document_;
    Edit edit_;
    // True while the editor has an entry that belongs to this step. From the start when the edit
    // was done before the push, otherwise decided at the first redo().
    bool recorded_ = false;
    // The push's own redo of an edit done before it: nothing to do again.
    bool first_ = true;
};

namespace {

QString Japanese(const Message& said)
{
    return QString::fromStdString(said.Japanese());
}

QString Japanese(const std::exception& error)
{
    return QString::fromStdString(JapaneseOf(error));
}

} // namespace

// The editors are dropped and made again by LegendsOf() at the next use, so a pointer got from
// LegendsOf() must not be kept across this call.
void DrawingWindow::SetLegendRedraw(cad::LegendEditor::Redraw redraw, KindList kinds)
{
    legendRedraw_ = std::move(redraw);
    kinds_ = std::move(kinds);
    for (auto& tab : tabs_) {
        tab->legends.reset();
    }
}

// Makes the tab's editor on first use and never returns null. The tab owns it. DropMissing() runs
// on every call, so callers should read the selection after getting the editor here, not from an
// earlier copy.
cad::LegendEditor* DrawingWindow::LegendsOf(Tab& tab)
{
    if (!tab.legends) {
        tab.legends = std::make_unique<cad::LegendEditor>(
            tab.document,
            [this](const cad::BuiltinDocument& document, const host::LegendSource& source) {
                // legendRedraw_ is read when a redraw is wanted, not when the editor is made. An
                // editor can therefore exist while no function is set, and only a call that needs
                // a redraw fails.
                if (!legendRedraw_) {
                    throw Failure(Message(MessageId::CannotRedrawHere));
                }
                return legendRedraw_(document, source);
            });
    }
    tab.legends->DropMissing();
    return tab.legends.get();
}

void DrawingWindow::ConnectLegendEditing(DrawingCanvas& canvas)
{
    // Captured by copy in the handlers below, which outlive this method. The selection and drag
    // handlers find the tab from the canvas that sent the signal; deleting, moving and inserting
    // go through methods that work on CurrentTab().
    const auto tabOf = [this](DrawingCanvas* source) { return TabOf(source); };
    connect(&canvas, &DrawingCanvas::selectAt, this,
            [=, this](DrawingCanvas* source, double x, double y, double tolerance, bool add) {
                if (Tab* tab = tabOf(source)) {
                    LegendsOf(*tab)->SelectAt({x, y}, tolerance, add);
                    ShowLegendSelection(*tab);
                }
            });
    connect(&canvas, &DrawingCanvas::selectBox, this,
            [=, this](DrawingCanvas* source, double x1, double y1, double x2, double y2, bool add) {
                if (Tab* tab = tabOf(source)) {
                    LegendsOf(*tab)->SelectBox({x1, y1}, {x2, y2}, add);
                    ShowLegendSelection(*tab);
                }
            });
    connect(&canvas, &DrawingCanvas::selectionCleared, this, [=, this](DrawingCanvas* source) {
        if (Tab* tab = tabOf(source)) {
            LegendsOf(*tab)->ClearSelection();
            ShowLegendSelection(*tab);
        }
    });
    connect(&canvas, &DrawingCanvas::deleteRequested, this, [this](DrawingCanvas*, int handle) {
        // A handle of 0 or more names one pick of the line, a negative one means that no pick is
        // meant: 2 removes the third pick, -1 deletes the selected lines whole.
        if (handle >= 0) {
            RemoveLegendPick(handle);
        } else {
            DeleteSelectedLegends();
        }
    });
    connect(
        &canvas, &DrawingCanvas::handleMoved, this,
        [this](DrawingCanvas*, int handle, double x, double y) { MoveLegendPick(handle, x, y); });
    connect(&canvas, &DrawingCanvas::handleDragging, this,
            [=, this](DrawingCanvas* source, int handle, double x, double y) {
                Tab* tab = tabOf(source);
                if (tab == nullptr || !legendRedraw_) {
                    return;
                }
                // The line as the release would draw it, with the preview's
                // faint look; nothing while it cannot be drawn.
                cad::LegendEditor& editor = *LegendsOf(*tab);
                // The same condition under which ShowLegendSelection() hands out handles: exactly
                // one line selected, and that one editable. The source read below relies on it.
                if (editor.Selection().size() != 1 ||
                    editor.NotEditableReason(editor.Selection()[0])) {
                    return;
                }
                // A copy, so that dragging leaves the document as it is. The change itself is made
                // by MoveLegendPick() when handleMoved arrives, as one step to undo.
                host::LegendSource moved =
                    *std::static_pointer_cast<host::HostGroup>(
                         std::as_const(*tab->document).Primitives().Item(editor.Selection()[0]))
                         ->Source();
                if (handle < 0 || handle >= moved.points.Count()) {
                    return;
                }
                moved.points.Item(handle) = host::HostPoint(x, y);
                // A position where the line cannot be drawn only clears the preview. Nothing is
                // reported, as one drag can pass through many such positions.
                try {
                    source->SetPreview(legendRedraw_(*tab->document, moved));
                } catch (const std::exception&) {
                    source->SetPreview(nullptr);
                }
            });
    connect(&canvas, &DrawingCanvas::pickInserted, this,
            [this](DrawingCanvas*, double x, double y) { InsertLegendPick(x, y); });
}

// Sends the editor's selection to the canvas, which does not change its selection by itself here:
// every handler and every undo step that alters the selection or the lines has to end in this
// call.
void DrawingWindow::ShowLegendSelection(Tab& tab)
{
    cad::LegendEditor& editor = *LegendsOf(tab);
    std::vector<host::HostPoint> handles;
    // The picks of a single selected line with a source can be dragged.
    if (editor.Selection().size() == 1 && !editor.NotEditableReason(editor.Selection()[0])) {
        const auto group = std::static_pointer_cast<host::HostGroup>(
            std::as_const(*tab.document).Primitives().Item(editor.Selection()[0]));
        // The handles keep the order of the source's points, so the handle number the canvas sends
        // back is the pick's index: handle 0 is the first pick.
        handles = group->Source()->points.Points();
    }
    tab.canvas->SetSelection(editor.Selection(), std::move(handles));
    // A selected line that cannot be edited says why.
    for (const std::int32_t index : editor.Selection()) {
        // Only the first reason found is shown; the remaining lines are not looked at.
        if (const auto reason = editor.NotEditableReason(index)) {
            ShowMessage(QStringLiteral("この凡例線は編集できません: ") + Japanese(*reason), 8000);
            break;
        }
    }
}

std::vector<std::int32_t> DrawingWindow::SelectedLegends() const
{
    // Reads the editor only if there is one already. Being const, it neither makes an editor nor
    // drops missing lines, and a tab whose legends were never touched gives an empty list.
    Tab* tab = CurrentTab();
    return tab != nullptr && tab->legends ? tab->legends->Selection() : std::vector<std::int32_t>{};
}

void DrawingWindow::SelectLegendAt(double x, double y, double tolerance, bool add)
{
    if (Tab* tab = CurrentTab()) {
        // Sends the canvas's own signal, so a selection made by a call takes the same way through
        // the handlers of ConnectLegendEditing() as one made with the mouse.
        emit tab->canvas->selectAt(tab->canvas, x, y, tolerance, add);
    }
}

void DrawingWindow::SelectLegendBox(double x1, double y1, double x2, double y2, bool add)
{
    if (Tab* tab = CurrentTab()) {
        emit tab->canvas->selectBox(tab->canvas, x1, y1, x2, y2, add);
    }
}

void DrawingWindow::ClearLegendSelection()
{
    if (Tab* tab = CurrentTab()) {
        emit tab->canvas->selectionCleared(tab->canvas);
    }
}

// The common way of the edits started by the user: runs the edit at once, shows why lines were
// left as they were, and pushes a step only if the editor's undo depth has changed. Returns true
// exactly when a step was pushed.
bool DrawingWindow::PushLegendEdit(
    Tab& tab, const QString& text,
    const std::function<std::vector<cad::LegendEditor::Outcome>(cad::LegendEditor&)>& edit)
{
    cad::LegendEditor& editor = *LegendsOf(tab);
    const std::size_t before = editor.UndoDepth();
    std::vector<cad::LegendEditor::Outcome> outcomes;
    try {
        // Run before any step exists, so an edit that throws leaves the window's undo stack as it
        // was.
        outcomes = edit(editor);
    } catch (const std::exception& e) {
        Report(QStringLiteral("凡例を描き直せませんでした: ") + Japanese(e));
        return false;
    }
    QStringList notes;
    // Only lines left unchanged for a stated reason give a note. Three lines refused for the same
    // reason give one text, two different reasons are joined by a slash.
    for (const auto& outcome : outcomes) {
        if (!outcome.changed && outcome.reason) {
            notes << Japanese(*outcome.reason);
        }
    }
    if (!notes.isEmpty()) {
        notes.removeDuplicates();
        ShowMessage(notes.join(QStringLiteral(" / ")), 8000);
    }
    // No step for an edit that did nothing, or the user would have an undo that shows no effect.
    // The selection is shown here because no step's Changed() will do it.
    if (editor.UndoDepth() == before) {
        ShowLegendSelection(tab);
        return false;
    }
    // The null edit marks the work as done. push() calls redo() at once, which then only refreshes
    // canvas and panel. The stack owns the step from here on.
    tab.undo->push(new LegendEditStep(*this, tab, text, nullptr));
    return true;
}

bool DrawingWindow::DeleteSelectedLegends()
{
    Tab* tab = CurrentTab();
    // No legend edit starts while a tool is running; the other editing commands below begin with
    // the same test.
    if (tab == nullptr || toolRunning_) {
        return false;
    }
    return PushLegendEdit(*tab, QStringLiteral("凡例の削除"),
                          [](cad::LegendEditor& editor) { return editor.DeleteSelection(); });
}

bool DrawingWindow::ChangeSelectedLegends(const LegendChange& change)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || toolRunning_) {
        return false;
    }
    return PushLegendEdit(*tab, QStringLiteral("凡例の変更"), [&](cad::LegendEditor& editor) {
        // Only the values that are set are written. With just a magnification of 150 chosen, each
        // selected line keeps its own kind and curve type.
        return editor.ChangeSelection([&](host::LegendSource& source) {
            if (change.kind) {
                source.kind = *change.kind;
            }
            if (change.curve) {
                source.curve = *change.curve;
            }
            if (change.mag) {
                source.mag = *change.mag;
            }
        });
    });
}

bool DrawingWindow::MoveLegendPick(std::int32_t pick, double x, double y)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || toolRunning_) {
        return false;
    }
    return PushLegendEdit(*tab, QStringLiteral("指示点の移動"), [&](cad::LegendEditor& editor) {
        // The editor gives a single outcome here; it is wrapped in a list of one, the form
        // PushLegendEdit() reads.
        return std::vector{editor.MovePick(0, pick, {x, y})};
    });
}

bool DrawingWindow::InsertLegendPick(double x, double y)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || toolRunning_) {
        return false;
    }
    return PushLegendEdit(*tab, QStringLiteral("指示点の追加"), [&](cad::LegendEditor& editor) {
        return std::vector{editor.InsertPickNear({x, y})};
    });
}

bool DrawingWindow::RemoveLegendPick(std::int32_t pick)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || toolRunning_) {
        return false;
    }
    return PushLegendEdit(*tab, QStringLiteral("指示点の削除"), [&](cad::LegendEditor& editor) {
        return std::vector{editor.RemovePick(0, pick)};
    });
}

bool DrawingWindow::RedrawLegends()
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || toolRunning_) {
        return false;
    }
    return PushLegendEdit(*tab, QStringLiteral("凡例の描き直し"),
                          [](cad::LegendEditor& editor) { return editor.RedrawAll(); });
}

// Gives back a step that has not run yet, unlike PushLegendEdit(). With a parent, that parent owns
// it and redoes its children in the order they were added, undoing them in reverse, so changes the
// redraw depends on must be added before it.
QUndoCommand* DrawingWindow::RedrawStep(Tab& tab, QUndoCommand* parent)
{
    return new LegendEditStep(
        *this, tab, QStringLiteral("凡例の描き直し"),
        [this](cad::LegendEditor& editor) {
            // Caught here because the edit runs inside the undo stack's push or redo, and Qt does
            // not support exceptions passing through it. If nothing was recorded by then, undo()
            // leaves the editor alone.
            try {
                editor.RedrawAll();
            } catch (const std::exception& e) {
                Report(QStringLiteral("凡例を描き直せませんでした: ") + Japanese(e));
            }
        },
        parent);
}

void DrawingWindow::AskLegendProperties()
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || toolRunning_) {
        return;
    }
    cad::LegendEditor& editor = *LegendsOf(*tab);
    std::optional<host::LegendSource> shown;
    QStringList notes;
    for (const std::int32_t index : editor.Selection()) {
        if (const auto reason = editor.NotEditableReason(index)) {
            notes << Japanese(*reason);
        } else if (!shown) {
            shown = *std::static_pointer_cast<host::HostGroup>(
                         std::as_const(*tab->document).Primitives().Item(index))
                         ->Source();
        }
    }
    notes.removeDuplicates();
    if (!shown) {
        Report(editor.Selection().empty()
                   ? QStringLiteral("凡例線が選ばれていません。凡例線をクリックして選んでください")
                   : QStringLiteral("選んだ凡例線は編集できません: ") + notes.join(" / "));
        return;
    }
    const std::vector<std::string> kinds = kinds_ ? kinds_() : std::vector<std::string>{};
    const QString noteText = notes.join(QStringLiteral("\n"));
    std::optional<LegendChange> change;
    // A function set in askProperties_ answers in place of the dialog. In both cases no value
    // means that the user cancelled.
    if (askProperties_) {
        change = askProperties_(*shown, kinds, noteText);
    } else {
        LegendPropertiesDialog dialog(*shown, kinds, noteText, this);
        if (dialog.exec() == QDialog::Accepted) {
            change = LegendChange{dialog.Kind(), dialog.Curve(), dialog.Magnification()};
        }
    }
    // The current tab is looked up again in there, after the dialog's own event loop has run.
    if (change) {
        ChangeSelectedLegends(*change);
    }
}

void DrawingWindow::WatchDefinitions(const QStringList& paths)
{
    if (definitionsWatcher_ == nullptr) {
        definitionsWatcher_ = new QFileSystemWatcher(this);
        connect(definitionsWatcher_, &QFileSystemWatcher::fileChanged, this,
                [this](const QString& path) {
                    // An editor that saves by renaming takes the file away for
                    // a moment: it is watched again once it is back.
                    QTimer::singleShot(200, this, [this, path] {
                        // QFileSystemWatcher stops watching a file that was removed or renamed, so
                        // the path has to be added again for the next save to be noticed.
                        if (!definitionsWatcher_->files().contains(path)) {
                            definitionsWatcher_->addPath(path);
                        }
                        DefinitionsChanged();
                    });
                });
    }
    // Paths are only added; those given in earlier calls stay watched.
    for (const QString& path : paths) {
        if (!definitionsWatcher_->files().contains(path)) {
            definitionsWatcher_->addPath(path);
        }
    }
}

void DrawingWindow::DefinitionsChanged()
{
    // One offer at a time: saving a file often tells of it twice.
    if (definitionsOffered_ || CurrentTab() == nullptr) {
        return;
    }
    // Set while the question is open. The box runs an event loop in which the timer of a second
    // change can fire, and that call must return without asking again.
    definitionsOffered_ = true;
    const QString text =
        QStringLiteral("凡例の定義ファイル (Pattern.ini / Combination.ini) が変わりました。"
                       "図面の凡例を新しい定義で描き直しますか?");
    bool redraw = false;
    if (askDefinitionsChanged_) {
        redraw = askDefinitionsChanged_(text);
    } else {
        QMessageBox box(QMessageBox::Question, windowTitle(), text, QMessageBox::NoButton, this);
        QPushButton* yes = box.addButton(QStringLiteral("凡例を描き直す"), QMessageBox::AcceptRole);
        box.addButton(QStringLiteral("後で"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.exec();
        // Any other way of closing the box counts as later.
        redraw = box.clickedButton() == static_cast<QAbstractButton*>(yes);
    }
    definitionsOffered_ = false;
    if (redraw) {
        RedrawLegends();
    }
}

} // namespace quillane::gui
