// The drawing window of the built-in host.
#include "app/gui/DrawingWindow.h"
#include "base/Message.h"

#include "app/gui/GuiText.h"
#include "app/gui/LayersPanel.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUndoGroup>
#include <QUndoStack>

#include <algorithm>
#include <exception>

namespace quillane::gui {

// A primitive that joined a drawing (a legend line): undo takes it out of
// the drawing again, redo puts the same primitive back.
class DrawingWindow::AddedPrimitive final : public QUndoCommand {
public:
    // The command shares ownership of the document but holds the window by plain reference, so the
    // undo stacks have to be gone before the window is. The window's destructor sees to that.
    AddedPrimitive(DrawingWindow& window, std::shared_ptr<cad::BuiltinDocument> document,
                   const std::string& operation, const QString& text)
        : QUndoCommand(text), window_(window), document_(std::move(document)), operation_(operation)
    {
    }

    // QUndoStack::push calls redo at once, when the primitive is already in the document.
    // primitive_ is still null then, since undo is what fills it, and that tells the first call
    // from a real redo.
    void redo() override
    {
        if (!primitive_) {
            return; // the first redo: it was added when it was pushed
        }
        // While this flag is set PrimitiveAdded pushes no command. Otherwise putting the primitive
        // back would record it a second time and drop the commands still waiting to be redone.
        window_.replaying_ = true;
        // Named anew before Add, because another operation may have been named since this
        // primitive was first added.
        document_->Primitives().SetOperationName(operation_);
        document_->Primitives().Add(std::move(primitive_));
        window_.replaying_ = false;
        Changed();
    }

    void undo() override
    {
        // Takes whatever is last in the document, so it counts on this command's primitive being
        // there. The stack undoes the newest command first, which keeps the two in step as long as
        // later additions are on the stack as well.
        primitive_ = document_->RemoveLast();
        Changed();
    }

private:
    void Changed()
    {
        // The document may have no tab, and then there is no canvas to repaint.
        if (Tab* tab = window_.TabOf(document_.get())) {
            tab->canvas->update();
        }
        window_.layers_->RefreshSoon();
    }

    DrawingWindow& window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    std::string operation_;
    std::shared_ptr<host::HostPrimitive> primitive_;
};

// Builds the status bar, the menus, the bars and then the tab signals. The order matters: the
// menus create the actions and the layers panel that the tab handlers use, and the window joins
// the host's observers last, so that host calls meet a finished window.
DrawingWindow::DrawingWindow(cad::BuiltinHost& host, QWidget* parent)
    : QMainWindow(parent), host_(host)
{
    setObjectName("DrawingWindow");
    // Map files and drawings dropped anywhere on the window (DroppedFiles.cpp).
    setAcceptDrops(true);
    tabWidget_ = new QTabWidget(this);
    tabWidget_->setTabsClosable(true);
    tabWidget_->setDocumentMode(true);
    setCentralWidget(tabWidget_);
    undoGroup_ = new QUndoGroup(this);

    prompt_ = new QLabel(this);
    prompt_->setObjectName("prompt");
    prompt_->setMinimumWidth(300);
    position_ = new QLabel(this);
    position_->setObjectName("position");
    // Passing notes get a place of their own: the status bar's own message
    // would cover the prompt line while the user is asked for a point.
    message_ = new QLabel(this);
    message_->setObjectName("message");
    message_->setContentsMargins(0, 0, 12, 0);
    messageTimer_ = new QTimer(this);
    // A single shot that ShowMessage restarts: a second note shown two seconds into the first gets
    // its own full time rather than the rest of the first one's.
    messageTimer_->setSingleShot(true);
    connect(messageTimer_, &QTimer::timeout, message_, &QLabel::clear);
    statusBar()->addWidget(prompt_, 1);
    scale_ = new QLabel(this);
    scale_->setObjectName("scale");
    statusBar()->addPermanentWidget(message_);
    statusBar()->addPermanentWidget(scale_);
    crs_ = new QLabel(this);
    crs_->setObjectName("crs");
    statusBar()->addPermanentWidget(crs_);
    statusBar()->addPermanentWidget(position_);
    coordinates_ = new CoordinateBox(this);
    connect(coordinates_, &CoordinateBox::pointEntered, this,
            [this](const QString& text) { TakeTypedPoint(text); });
    connect(coordinates_, &CoordinateBox::toolKey, this, [this](int code) { ToolKey(code); });
    // Leaving the coordinate box gives the keyboard back to the drawing.
    connect(coordinates_, &CoordinateBox::left, this, [this] {
        if (DrawingCanvas* canvas = CurrentCanvas()) {
            canvas->setFocus(Qt::OtherFocusReason);
        }
    });

    BuildMenus();
    // The coordinate box beside the tools, where the eye is while picking,
    // and the snapping bar on a row of its own: beside the others it does
    // not fit the window's first width, and its aperture box went into the
    // bar's overflow menu.
    auto* coordinateBar = new QToolBar(QStringLiteral("座標入力"), this);
    coordinateBar->setObjectName("coordinateBar");
    coordinateBar->addWidget(coordinates_);
    addToolBar(coordinateBar);
    addToolBarBreak();
    snapBar_ = new SnapBar(host_.Snapping(), this);
    addToolBar(snapBar_);
    connect(snapBar_, &SnapBar::changed, this, [this] {
        // The new spacing is handed on before ApplySnapping, which takes the grid from the drawing
        // through GridOf rather than from the bar when there is a tab.
        SetGridSpacing(snapBar_->GridSpacing());
        ApplySnapping();
        KeepSnapping();
    });

    // The one place where a change of the front tab takes effect: the host's active document, the
    // undo stack behind the menu, the grid and the layers panel follow from here. Code that wants
    // another drawing in front just sets the current widget, as InitView does. With the last tab
    // gone CurrentTab is null, and the titles and panel are still brought up to date.
    connect(tabWidget_, &QTabWidget::currentChanged, this, [this](int) {
        if (Tab* tab = CurrentTab()) {
            host_.SetActiveDocument(tab->document);
            undoGroup_->setActiveStack(tab->undo);
            ShowGrid(*tab);
            // The keyboard is the drawing's when the window comes to the
            // front, so that a point can be typed at once; it went to the
            // tab bar, the first in the window to take it.
            tab->canvas->setFocus(Qt::OtherFocusReason);
        }
        RefreshTitles();
        RefreshScale();
        RefreshCrs();
        if (layers_ != nullptr) {
            const Tab* current = CurrentTab();
            layers_->Show(current != nullptr ? current->document : nullptr);
        }
    });
    connect(tabWidget_, &QTabWidget::tabCloseRequested, this,
            [this](int index) { CloseTab(index); });

    resize(900, 640);
    RefreshTitles();
    host_.AddObserver(this);
}

DrawingWindow::~DrawingWindow()
{
    // First of all, so that the host calls no window that is being taken apart.
    host_.RemoveObserver(this);
    // A stack going away reports its clean state once more: not to a window
    // whose tabs are gone.
    for (const auto& tab : tabs_) {
        disconnect(tab->undo, nullptr, this, nullptr);
        // The stacks are children of the window and would otherwise go with its base class, after
        // tabs_ and the other members their commands refer to.
        delete tab->undo;
    }
    tabs_.clear();
}

void DrawingWindow::BuildMenus()
{
    BuildFileMenu(*menuBar()->addMenu(QStringLiteral("ファイル(&F)")));

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    // During a pick Ctrl+Z takes back the last point, as Backspace does, in
    // whichever of the program's windows it is pressed.
    QAction* undo = undoAction_ = new QAction(QStringLiteral("元に戻す"), this);
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::ApplicationShortcut);
    undo->setObjectName("undo");
    connect(undo, &QAction::triggered, this, [this] { Undo(); });
    connect(undoGroup_, &QUndoGroup::undoTextChanged, this, [this] { RefreshUndo(); });
    connect(undoGroup_, &QUndoGroup::canUndoChanged, this, [this] { RefreshUndo(); });
    // Redo concerns the stack alone, so the group's own action will do; it follows whichever stack
    // is active.
    QAction* redo = undoGroup_->createRedoAction(this, QStringLiteral("やり直し"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence::Redo});
    redo->setObjectName("redo");
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    edit->addAction(QStringLiteral("凡例のプロパティ(&P)..."), this,
                    [this] { AskLegendProperties(); })
        ->setObjectName("legendProperties");
    edit->addAction(QStringLiteral("選択した凡例を削除(&D)"), this,
                    [this] { DeleteSelectedLegends(); })
        ->setObjectName("deleteLegends");
    edit->addAction(QStringLiteral("凡例を描き直す(&R)"), this, [this] { RedrawLegends(); })
        ->setObjectName("redrawLegends");
    edit->addSeparator();
    edit->addAction(QStringLiteral("縮尺の変更(&S)..."), this, [this] { AskScaleChange(); })
        ->setObjectName("changeScale");
    BuildUnitMenu(*edit->addMenu(QStringLiteral("単位(&U)")));

    QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->addAction(QStringLiteral("全体表示(&A)"), QKeySequence(Qt::Key_Home), this, [this] {
        if (DrawingCanvas* canvas = CurrentCanvas()) {
            canvas->FitToDrawing();
        }
    });
    // Zooms about the middle of the canvas. The actions below copy this lambda, as it ends with
    // BuildMenus. The two factors are inverses: 100 pixels become 150 and then 100 again.
    const auto zoom = [this](double factor) {
        if (DrawingCanvas* canvas = CurrentCanvas()) {
            canvas->ZoomAt(QPointF(canvas->width() / 2.0, canvas->height() / 2.0), factor);
        }
    };
    QAction* zoomIn = view->addAction(QStringLiteral("拡大(&I)"), this, [=] { zoom(1.5); });
    // Ctrl+= is Ctrl++ without Shift on most keyboards.
    zoomIn->setShortcuts(
        {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    zoomIn->setObjectName("zoomIn");
    QAction* zoomOut = view->addAction(QStringLiteral("縮小(&O)"), QKeySequence::ZoomOut, this,
                                       [=] { zoom(1.0 / 1.5); });
    zoomOut->setObjectName("zoomOut");
    BuildLayersPanel(*view);
    view->addSeparator();
    previewAction_ = view->addAction(QStringLiteral("凡例のプレビュー(&P)"));
    previewAction_->setObjectName("legendPreview");
    previewAction_->setCheckable(true);
    // Checked before the signal is connected, so RefreshPreview does not run while the window is
    // still being built.
    previewAction_->setChecked(true);
    connect(previewAction_, &QAction::toggled, this, [this] { RefreshPreview(); });

    // The host starts its add-in again, as often as the user asks.
    QMenu* tools = menuBar()->addMenu(QStringLiteral("ツール(&T)"));
    QAction* legendTool = tools->addAction(QStringLiteral("保安林凡例(&L)"));
    legendTool->setObjectName("legendTool");
    legendTool->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    legendTool->setToolTip(QStringLiteral("保安林凡例のツールウィンドウを開きます"));
    connect(legendTool, &QAction::triggered, this, [this] { emit legendToolRequested(); });
    // A click takes a whole feature of the reference maps as the pick, as
    // Ctrl+click does.
    alongFeatureAction_ = tools->addAction(QStringLiteral("地物に沿って(&F)"));
    alongFeatureAction_->setObjectName("alongFeature");
    alongFeatureAction_->setCheckable(true);
    alongFeatureAction_->setToolTip(
        QStringLiteral("参照図の線やポリゴンの辺を押すと、その地物の頂点を全部指示します"));
    // Holds for all drawings, not just the front one; AddTab gives the present state to canvases
    // made later.
    connect(alongFeatureAction_, &QAction::toggled, this, [this](bool on) {
        for (const auto& tab : tabs_) {
            tab->canvas->SetPickingFeatures(on);
        }
    });
    BuildMeasureActions(*tools);
    QToolBar* toolBar = addToolBar(QStringLiteral("ツール"));
    toolBar->setObjectName("toolBar");
    toolBar->addAction(legendTool);
    toolBar->addAction(alongFeatureAction_);
    BuildHelpMenu(*menuBar()->addMenu(QStringLiteral("ヘルプ(&H)")));
    RefreshUndo();
}

// Sets the bar alone; ApplySnapping reads the mode and the spacing from there.
void DrawingWindow::SetSnapping(cad::SnapMode mode, double grid)
{
    snapBar_->Set(mode, grid);
}

// Works out the settings from the bar and one drawing and gives them to the host, which has a
// single set for all drawings. That is why AddTab has this run before each tool event and each
// snap: the values left by another drawing would have the wrong grid and zoom.
void DrawingWindow::ApplySnapping()
{
    cad::SnapSettings settings;
    settings.mode = snapBar_->Mode();
    settings.grid = snapBar_->GridSpacing();
    settings.objects = snapBar_->Objects();
    // The grid and the end point tolerance are those of the drawing the
    // click comes from: its own spacing, and a few pixels at its zoom.
    const Tab* tab = eventDocument_ != nullptr ? TabOf(eventDocument_) : CurrentTab();
    if (tab != nullptr) {
        settings.grid = GridOf(*tab->document);
        // Turns pixels on the screen into drawing units: an aperture of 8 pixels is 2 units at 4
        // pixels per unit, and 16 units at 0.5.
        settings.tolerance = snapBar_->AperturePixels() / tab->canvas->View().pixelsPerUnit;
    }
    host_.SetSnapping(settings);
    // Each canvas gets its own drawing's spacing; the second argument tells it whether snapping to
    // the grid is on.
    for (const auto& each : tabs_) {
        each->canvas->SetGrid(GridOf(*each->document), settings.mode == cad::SnapMode::Grid);
    }
}

// ---------------------------------------------------------------- tabs

DrawingCanvas* DrawingWindow::AddTab(std::shared_ptr<cad::BuiltinDocument> document,
                                     const QString& path)
{
    auto tab = std::make_unique<Tab>();
    tab->document = document;
    tab->path = path;
    // A child of the window, yet deleted by hand in CloseTab and in the destructor, because its
    // commands refer to the window and keep the document alive.
    tab->undo = new QUndoStack(this);
    tab->canvas = new DrawingCanvas(host_, document, tabWidget_);
    DrawingCanvas* canvas = tab->canvas;
    undoGroup_->addStack(tab->undo);
    connect(tab->undo, &QUndoStack::cleanChanged, this, [this] { RefreshTitles(); });
    // Notes the drawing an event comes from before the tool sees it. ApplySnapping, AddMark and
    // ShowRubber all read eventDocument_, so a click in a drawing other than the front one is
    // still credited to the right one.
    const auto snappingIn = [this](DrawingCanvas* source) {
        eventDocument_ = source->Document().get();
        ApplySnapping();
    };
    connect(canvas, &DrawingCanvas::toolEventStarting, this, snappingIn);
    connect(canvas, &DrawingCanvas::aboutToSnap, this, snappingIn);
    connect(canvas, &DrawingCanvas::clicked, this, [this](DrawingCanvas* source) {
        // The tool passes over clicks in another drawing than the one of
        // the pick without a word; say where the pick is.
        const Tab* pick = markDocument_ != nullptr ? TabOf(markDocument_) : nullptr;
        if (toolRunning_ && pick != nullptr && pick->canvas != source) {
            ShowMessage(QStringLiteral("点は「%1」で指示しています。").arg(DisplayName(*pick)),
                        5000);
        }
    });
    connect(canvas, &DrawingCanvas::pointerMoved, this, [this](double x, double y) {
        position_->setText(PositionText(x, y, AxisOrderShown()));
    });
    connect(canvas, &DrawingCanvas::typingStarted, coordinates_, &CoordinateBox::Begin);
    connect(canvas, &DrawingCanvas::failed, this, [this](const QString& m) { Report(m); });
    ConnectLegendEditing(*canvas);
    ConnectMeasuring(*canvas);
    connect(canvas, &DrawingCanvas::featureKindWanted, this, &DrawingWindow::featureKindWanted);
    canvas->SetGrid(GridOf(*document), host_.Snapping().mode == cad::SnapMode::Grid);
    canvas->SetPickingFeatures(alongFeatureAction_ != nullptr && alongFeatureAction_->isChecked());
    // Goes into tabs_ before the widget gets its page: the first page added becomes current at
    // once, and the currentChanged handler finds its drawing by searching tabs_.
    tabs_.push_back(std::move(tab));
    // A first caption, replaced by RefreshTitles on the next line.
    tabWidget_->addTab(canvas, document->Name().c_str());
    RefreshTitles();
    return canvas;
}

// Gives a tab to each host document that has none yet, so it can be called at any time and as
// often as needed. The pending path goes to the first new tab and is emptied by that; further new
// documents in the same pass count as unsaved.
void DrawingWindow::SyncTabs()
{
    for (const auto& document : host_.Documents()) {
        if (TabOf(document.get()) == nullptr) {
            AddTab(document, std::exchange(pendingPath_, QString()));
        }
    }
}

// Returns false, with the tab left as it was, when the index has no drawing, when the drawing
// holds the points of a running pick, or when AskToSave says no.
bool DrawingWindow::CloseTab(int index)
{
    auto* canvas = qobject_cast<DrawingCanvas*>(tabWidget_->widget(index));
    Tab* tab = TabOf(canvas);
    if (tab == nullptr) {
        return false;
    }
    if (tab->document.get() == markDocument_) {
        Report(QStringLiteral(
            "点を指示している図面は閉じられません。指示を終えるか戻してから閉じて下さい。"));
        return false;
    }
    if (!AskToSave(*tab)) {
        return false;
    }
    // Keeps the document alive past the erase below, which destroys the tab and its pointer; the
    // host still needs it.
    const auto document = tab->document;
    // These are plain pointers compared with documents later on, so they must not outlive this
    // one. markDocument_ needs no clearing, as the test above has ruled it out.
    for (const cad::BuiltinDocument** seen : {&eventDocument_, &rubberDocument_}) {
        if (*seen == document.get()) {
            *seen = nullptr;
        }
    }
    // The page goes before its stack, so the currentChanged handler has made another tab's stack
    // active by the time this one is deleted. removeTab does not delete the canvas.
    tabWidget_->removeTab(index);
    undoGroup_->removeStack(tab->undo);
    delete tab->undo;
    // Deleted later rather than here, in case one of the canvas's own events led to this call.
    canvas->deleteLater();
    tabs_.erase(
        std::find_if(tabs_.begin(), tabs_.end(), [&](const auto& t) { return t.get() == tab; }));
    host_.CloseDocument(document);
    RefreshTitles();
    return true;
}

int DrawingWindow::TabCount() const
{
    return static_cast<int>(tabs_.size());
}

// Compares addresses without looking into the document, and gives null for one that has no tab.
// The result stays valid while tabs are added, since tabs_ holds them by pointer, but not past
// CloseTab.
DrawingWindow::Tab* DrawingWindow::TabOf(const cad::BuiltinDocument* document) const
{
    for (const auto& tab : tabs_) {
        if (tab->document.get() == document) {
            return tab.get();
        }
    }
    return nullptr;
}

DrawingWindow::Tab* DrawingWindow::TabOf(const DrawingCanvas* canvas) const
{
    for (const auto& tab : tabs_) {
        if (tab->canvas == canvas) {
            return tab.get();
        }
    }
    return nullptr;
}

// Null when there are no tabs: the cast then gives a null canvas, which matches no tab.
DrawingWindow::Tab* DrawingWindow::CurrentTab() const
{
    return TabOf(qobject_cast<const DrawingCanvas*>(tabWidget_->currentWidget()));
}

DrawingCanvas* DrawingWindow::CurrentCanvas() const
{
    const Tab* tab = CurrentTab();
    return tab != nullptr ? tab->canvas : nullptr;
}

DrawingCanvas* DrawingWindow::CanvasOf(const cad::BuiltinDocument& document) const
{
    const Tab* tab = TabOf(&document);
    return tab != nullptr ? tab->canvas : nullptr;
}

// Empty for a drawing not saved yet as well as for a canvas that is not in the window.
QString DrawingWindow::PathOf(const DrawingCanvas* canvas) const
{
    const Tab* tab = TabOf(canvas);
    return tab != nullptr ? tab->path : QString();
}

bool DrawingWindow::IsModified(const DrawingCanvas* canvas) const
{
    const Tab* tab = TabOf(canvas);
    return tab != nullptr && !tab->undo->isClean();
}

QString DrawingWindow::PromptText() const
{
    return prompt_->text();
}

// Qt counts a label as visible only while its window is shown, so this is false for a hidden
// window even if there is a prompt.
bool DrawingWindow::PromptShown() const
{
    return prompt_->isVisible();
}

QString DrawingWindow::StatusMessage() const
{
    return message_->text();
}

void DrawingWindow::ShowMessage(const QString& message, int milliseconds)
{
    message_->setText(message);
    messageTimer_->start(milliseconds);
}

// The file name, or the document's name while there is no file. Several documents may come from
// one file; the count includes the tab itself, so more than one means sharing, and two drawings A
// and B of plan.x are told apart as "plan.x: A" and "plan.x: B".
QString DrawingWindow::DisplayName(const Tab& tab) const
{
    const QString name = Utf8Text(tab.document->Name());
    if (tab.path.isEmpty()) {
        return name;
    }
    const QString file = QFileInfo(tab.path).fileName();
    const bool shared = std::count_if(tabs_.begin(), tabs_.end(), [&](const auto& other) {
                            return other->path == tab.path;
                        }) > 1;
    return shared ? file + ": " + name : file;
}

// Run whenever a stack turns clean or modified and whenever tabs come, go or change place at the
// front. The tab shows the modified state as a star in its text, the window through Qt's [*] mark,
// which setWindowModified turns on and off.
void DrawingWindow::RefreshTitles()
{
    for (const auto& tab : tabs_) {
        const int index = tabWidget_->indexOf(tab->canvas);
        tabWidget_->setTabText(index, DisplayName(*tab) + (tab->undo->isClean() ? "" : " *"));
        tabWidget_->setTabToolTip(index, tab->path);
    }
    const Tab* tab = CurrentTab();
    if (tab == nullptr) {
        setWindowTitle(QStringLiteral("Quillane 図面"));
        setWindowModified(false);
        return;
    }
    // The file's name; the tab's tool tip has it in full.
    const QString file =
        tab->path.isEmpty() ? QStringLiteral("未保存") : QFileInfo(tab->path).fileName();
    // One arg call for both names, so that a "%2" within a file name is left alone.
    setWindowTitle(
        QStringLiteral("%1[*] — %2 — Quillane 図面").arg(file, Utf8Text(tab->document->Name())));
    setWindowModified(!tab->undo->isClean());
}

// All drawings are asked about before anything is ended, so one refusal leaves the tool running
// and the window as it was. Drawings asked about earlier may have been saved by then.
void DrawingWindow::closeEvent(QCloseEvent* event)
{
    for (const auto& tab : tabs_) {
        if (!AskToSave(*tab)) {
            event->ignore();
            return;
        }
    }
    // The host goes away with its window: a running tool is ended, which
    // closes the tool window too.
    if (cad::BuiltinTool* tool = host_.Tool(); tool != nullptr && tool->Started()) {
        // A tool that fails to end is reported, but does not keep the window from closing.
        try {
            tool->EndTool();
        } catch (const std::exception& e) {
            Report(QString::fromStdString(JapaneseOf(e)));
        }
    }
    KeepWindow();
    event->accept();
    emit windowClosed();
}

// The last failure is kept whichever way it is told. A report_ function, when set, takes the place
// of the message box, which would wait for the user.
void DrawingWindow::Report(const QString& message)
{
    lastFailure_ = message;
    if (report_) {
        report_(message);
    } else {
        QMessageBox::warning(this, QStringLiteral("Quillane"), message);
    }
}

// ---------------------------------------------------------------- host observer

void DrawingWindow::StartTool()
{
    toolRunning_ = true;
    SyncTabs();
    show();
    raise();
    emit toolStarted();
}

void DrawingWindow::EndTool()
{
    // Cleared before the prompt, so that a SetPrompt arriving from here on is ignored and the line
    // stays empty.
    toolRunning_ = false;
    prompt_->clear();
    ShowMessage(QStringLiteral("ツールを終了しました。"), 5000);
}

void DrawingWindow::SetPrompt(std::string_view text)
{
    // What the tool says after it ended (its reset on disconnect) asks for
    // nothing any more.
    if (toolRunning_) {
        prompt_->setText(Utf8Text(text));
    }
}

void DrawingWindow::InitView(const cad::BuiltinDocument& document)
{
    // The host may name a document that has no tab yet; without this CanvasOf would find nothing.
    // Bringing the canvas to the front also makes the document the active one, through the
    // currentChanged handler.
    SyncTabs();
    if (DrawingCanvas* canvas = CanvasOf(document)) {
        tabWidget_->setCurrentWidget(canvas);
    }
}

void DrawingWindow::ClearMarks()
{
    marks_.clear();
    markDocument_ = nullptr;
    rubber_.reset();
    rubberDocument_ = nullptr;
    RefreshPick();
}

// Taking back the last remaining point ends the pick's tie to its drawing: RefreshPick then clears
// markDocument_, the next point may be set in another drawing, and this one can be closed again.
void DrawingWindow::RemoveLastMark()
{
    if (!marks_.empty()) {
        marks_.pop_back();
    }
    RefreshPick();
}

void DrawingWindow::AddMark(const host::HostPoint& position)
{
    // The first point ties the pick to one drawing and later points leave that alone. It is the
    // drawing of the latest canvas event or, when there has been none, the document the tool is
    // viewing.
    if (markDocument_ == nullptr) {
        markDocument_ = eventDocument_;
        if (markDocument_ == nullptr) {
            if (cad::BuiltinTool* tool = host_.Tool()) {
                markDocument_ = tool->ViewDocument().get();
            }
        }
    }
    marks_.push_back(position);
    RefreshPick();
}

void DrawingWindow::ShowRubber(const host::HostPrimitive& shape)
{
    // The shape arrives by reference for this call, while the canvases go on drawing it
    // afterwards, so the window keeps what CopyPrimitive returns.
    rubber_ = shape.CopyPrimitive();
    rubberDocument_ = eventDocument_ != nullptr ? eventDocument_ : markDocument_;
    // The preview is renewed before RefreshPick, which hands both to the canvases. Without any
    // mark RefreshPick drops them again.
    UpdatePreview();
    RefreshPick();
}

// Brings all canvases in line with the marks, the rubber band and the preview; whatever changes
// one of these ends here. Canvases of other drawings are given empty values, which wipes what they
// showed before. RefreshUndo follows because undo depends on whether points are picked.
void DrawingWindow::RefreshPick()
{
    if (marks_.empty()) {
        // No point picked: nothing to stretch a rubber band from.
        markDocument_ = nullptr;
        rubber_.reset();
        rubberDocument_ = nullptr;
    }
    if (marks_.empty()) {
        preview_.reset();
    }
    for (const auto& tab : tabs_) {
        const cad::BuiltinDocument* document = tab->document.get();
        tab->canvas->SetMarks(document == markDocument_ ? marks_ : std::vector<host::HostPoint>{});
        tab->canvas->SetRubber(document == rubberDocument_ ? rubber_ : nullptr);
        tab->canvas->SetPreview(document == rubberDocument_ ? preview_ : nullptr);
    }
    RefreshUndo();
}

void DrawingWindow::PrimitiveAdded(const cad::BuiltinDocument& document,
                                   const std::string& operation, const host::HostPrimitive&)
{
    // Primitives read in while a drawing is loaded are not the user's steps and get no undo
    // command.
    if (loading_) {
        return;
    }
    Tab* tab = TabOf(&document);
    // A document can receive a primitive before it has a tab; one is made now, since the undo
    // stack belongs to the tab.
    if (tab == nullptr) {
        SyncTabs();
        tab = TabOf(&document);
    }
    if (tab == nullptr) {
        return;
    }
    if (!replaying_) {
        // The primitive is already in the document, so the redo that push calls does nothing. The
        // text shown for undo comes from naming_ when that is set, else it is the operation's own
        // name.
        tab->undo->push(new AddedPrimitive(*this, tab->document, operation,
                                           naming_ ? naming_(operation) : Utf8Text(operation)));
    }
    tab->canvas->update();
    layers_->RefreshSoon();
}

} // namespace quillane::gui
