// The drawing window's scale and grid: the scale shown in the status bar,
// changing it as one step to undo, and the grid spacing kept per drawing.
#include "app/gui/DrawingWindow.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QUndoStack>

#include <cmath>

namespace quillane::gui {

namespace {

// The scale as the user set it (1:25000), whatever the drawing's unit.
DrawingScale ScaleOf(const cad::BuiltinDocument& document)
{
    // Converted field by field so that ChangeScale and AskMapScale can compare it with a
    // DrawingScale, and ScaleText can show it.
    const cad::ScaleRatio scale = document.MapScale();
    return {scale.numerator, scale.denominator};
}

// The grid last chosen, in millimetres of paper.
const char* const kGridKey = "Grid/PaperMillimetres";

// Drawing units that one millimetre of paper takes at the drawing's scale.
double UnitsPerPaperMillimetre(const cad::BuiltinDocument& document)
{
    // With metres at 1:25000 a unit is 0.04 mm on paper, so one millimetre takes 1 / 0.04 = 25
    // units.
    return 1.0 / cad::PaperMillimetresPerUnit(document);
}

} // namespace

// The spacing grows with the scale's denominator: 1 mm of paper is 25 m at 1:25000 and 50 m at
// 1:50000, so the grid looks the same on paper.
double DefaultGridSpacing(const cad::BuiltinDocument& document, double paperMillimetres)
{
    return paperMillimetres * UnitsPerPaperMillimetre(document);
}

double GridSpacingOf(const cad::BuiltinDocument& document, double paperMillimetres)
{
    // Only a positive value counts as the drawing's own grid; 0, a negative number or NaN fails
    // the test and gives the default.
    const double own = document.Grid();
    return own > 0.0 ? own : DefaultGridSpacing(document, paperMillimetres);
}

// A drawing's scale from one ratio to another. A grid the user did not
// choose is the scale's default, and follows it.
class DrawingWindow::ScaleChange final : public QUndoCommand {
public:
    // The scale to go back to is read here, so the command must be built while the drawing still
    // has its old scale. With a parent it becomes part of that step: the parent owns it and runs
    // its children in order on redo, in reverse on undo.
    ScaleChange(DrawingWindow& window, Tab& tab, DrawingScale to, QUndoCommand* parent = nullptr)
        : QUndoCommand(QStringLiteral("縮尺の変更 %1").arg(ScaleText(to)), parent), window_(window),
          document_(tab.document), from_(ScaleOf(*tab.document)), to_(to)
    {
    }

    void redo() override { Apply(to_); }
    void undo() override { Apply(from_); }

private:
    void Apply(const DrawingScale& scale)
    {
        // Only the scale is written. The grid kept in the drawing stays as it is, and
        // DrawingChanged then brings the bar, the canvas and the status bar up to date.
        document_->SetScale(scale.numerator, scale.denominator);
        window_.DrawingChanged(*document_);
    }

    DrawingWindow& window_;
    // Shared, so the document lives as long as a command on the undo stack may still need it.
    std::shared_ptr<cad::BuiltinDocument> document_;
    DrawingScale from_;
    DrawingScale to_;
};

// The grid spacing kept in a drawing (0: the scale's default); changes in a
// row are one step.
class DrawingWindow::GridChange final : public QUndoCommand {
public:
    // The old value is the raw one, which may be 0: undo then gives the drawing back to the
    // scale's default instead of fixing the number that was shown.
    GridChange(DrawingWindow& window, Tab& tab, double to)
        : QUndoCommand(QStringLiteral("グリッド間隔の変更")), window_(window),
          document_(tab.document), from_(tab.document->Grid()), to_(to)
    {
    }

    // QUndoStack offers a command for merging only when both ids are equal and not -1. The cast in
    // mergeWith rests on this, so no other command pushed on the same stack may use 1.
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const GridChange*>(other);
        if (next->document_ != document_) {
            return false;
        }
        // The older command keeps its own start and takes the newer end: 0 to 10 followed by 10 to
        // 20 becomes 0 to 20. The newer one has already run its redo when the stack merges, so
        // nothing is applied here.
        to_ = next->to_;
        return true;
    }
    void redo() override { Apply(to_); }
    void undo() override { Apply(from_); }

private:
    void Apply(double grid)
    {
        document_->SetGrid(grid);
        window_.DrawingChanged(*document_);
    }

    DrawingWindow& window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    double from_;
    double to_;
};

// True when the drawing has the scale afterwards, false when there is no drawing or the scale is
// refused for its unit.
bool DrawingWindow::ChangeScale(const DrawingScale& scale)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr ||
        !cad::ReportedScale({scale.numerator, scale.denominator}, tab->document->Units())) {
        return false;
    }
    // Asking for the scale already set counts as success, but leaves no empty step to undo and
    // asks nothing about legends.
    if (ScaleOf(*tab->document) == scale) {
        return true;
    }
    // Legends that keep their source can follow the scale: asked, yes by
    // default, and then one step with it.
    bool anySource = false;
    const auto& primitives = std::as_const(*tab->document).Primitives();
    // Stops at the first group with a source, as one is enough to ask. An empty item or another
    // kind of primitive casts to null and is passed over.
    for (std::int32_t i = 0; i < primitives.Count() && !anySource; ++i) {
        const auto group = std::dynamic_pointer_cast<const host::HostGroup>(primitives.Item(i));
        anySource = group && group->Source();
    }
    const QString question =
        QStringLiteral("凡例を新しい縮尺 %1 で描き直しますか?").arg(ScaleText(scale));
    bool redraw = false;
    // The answer decides only about the legends: with No the scale still changes. askRedraw_,
    // where set, answers in place of the message box.
    if (anySource && legendRedraw_) {
        redraw = askRedraw_ ? askRedraw_(question)
                            : QMessageBox::question(this, windowTitle(), question,
                                                    QMessageBox::Yes | QMessageBox::No,
                                                    QMessageBox::Yes) == QMessageBox::Yes;
    }
    if (redraw) {
        // The scale change is the first child, so on redo the scale is set before the later
        // children run, and undo takes them back first. None of it is applied until push, so
        // RedrawStep runs while the drawing still has its old scale.
        auto* step = new QUndoCommand(
            QStringLiteral("縮尺の変更 %1 と凡例の描き直し").arg(ScaleText(scale)));
        new ScaleChange(*this, *tab, scale, step);
        RedrawStep(*tab, step);
        tab->undo->push(step);
    } else {
        tab->undo->push(new ScaleChange(*this, *tab, scale));
    }
    // Set only once a change was pushed; undoing the step does not put it back.
    lastScale_ = scale;
    return true;
}

// Adds a scale change to a step the caller is building and must push itself. A cancelled dialog,
// the scale already set or one refused for the drawing's unit leaves the step as it was.
void DrawingWindow::AskMapScale(Tab& tab, QUndoCommand& step)
{
    DrawingSetup proposal;
    proposal.scale = kMapScales[0];
    proposal.unit = tab.document->Units();
    const auto setup = AskSetup(DrawingSetupDialog::Purpose::MapScale, proposal);
    if (!setup || ScaleOf(*tab.document) == setup->scale ||
        !cad::ReportedScale({setup->scale.numerator, setup->scale.denominator},
                            tab.document->Units())) {
        return;
    }
    // Applied when the step is pushed, undone with the maps.
    new ScaleChange(*this, tab, setup->scale, &step);
    lastScale_ = setup->scale;
}

void DrawingWindow::AskScaleChange()
{
    const Tab* tab = CurrentTab();
    if (tab == nullptr) {
        return;
    }
    DrawingSetup proposal;
    proposal.scale = ScaleOf(*tab->document);
    // Only the scale of the answer is used. ChangeScale looks up the current tab again and does
    // the checks.
    if (const auto setup = AskSetup(DrawingSetupDialog::Purpose::ChangeScale, proposal)) {
        ChangeScale(setup->scale);
    }
}

// Both scale questions come through here, so setting askSetup_ answers them without a dialog. An
// empty result means the user cancelled.
std::optional<DrawingSetup> DrawingWindow::AskSetup(DrawingSetupDialog::Purpose purpose,
                                                    const DrawingSetup& proposal)
{
    if (askSetup_) {
        return askSetup_(purpose, proposal);
    }
    DrawingSetupDialog dialog(purpose, proposal, this);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.Setup();
}

double DrawingWindow::GridSpacing() const
{
    const Tab* tab = CurrentTab();
    return tab != nullptr ? GridOf(*tab->document) : snapBar_->GridSpacing();
}

void DrawingWindow::SetGridSpacing(double spacing)
{
    Tab* tab = CurrentTab();
    // Written as a negation so that NaN is refused too. A spacing equal to the one in force makes
    // no step, so a drawing on the default is not given a grid of its own and goes on following
    // its scale.
    if (tab == nullptr || !(spacing > 0.0) || !std::isfinite(spacing) ||
        spacing == GridOf(*tab->document)) {
        return;
    }
    tab->undo->push(new GridChange(*this, *tab, spacing));
    // Kept for the next run, on paper, so that it fits any scale.
    if (!keptSettingsPath_.isEmpty()) {
        QSettings kept(keptSettingsPath_, QSettings::IniFormat);
        // 25 units at 0.04 mm each are kept as 1 mm, which at twice the denominator reads back as
        // 50 units.
        kept.setValue(kGridKey, spacing * cad::PaperMillimetresPerUnit(*tab->document));
    }
}

void DrawingWindow::UseKeptSettings(const QString& path)
{
    keptSettingsPath_ = path;
    const QSettings kept(path, QSettings::IniFormat);
    bool read = false;
    const double grid = kept.value(kGridKey).toDouble(&read);
    // A missing or unreadable entry, zero, a negative number or infinity gives 1 mm. The open tabs
    // are then shown again, since the default of those without a grid of their own may have moved.
    gridPaperMillimetres_ = read && grid > 0.0 && std::isfinite(grid) ? grid : 1.0;
    for (const auto& tab : tabs_) {
        ShowGrid(*tab);
    }
    RestoreKeptWindow();
}

void DrawingWindow::ShowGrid(Tab& tab)
{
    const double grid = GridOf(*tab.document);
    // The bar shows the current tab's grid, so a change in another tab must not touch it. Set ends
    // by emitting changed; blocked here, because the value comes from the drawing and not from the
    // user.
    if (&tab == CurrentTab() && snapBar_->GridSpacing() != grid) {
        const QSignalBlocker quiet(snapBar_);
        snapBar_->Set(snapBar_->Mode(), grid);
    }
    ApplySnapping();
}

void DrawingWindow::DrawingChanged(const cad::BuiltinDocument& document)
{
    // A command may act on a tab that is not the current one, so the tab is found by its document;
    // without one there is nothing to repaint.
    if (Tab* tab = TabOf(&document)) {
        ShowGrid(*tab);
        tab->canvas->update();
    }
    RefreshScale();
}

QString DrawingWindow::ScaleShown() const
{
    return scale_->text();
}

void DrawingWindow::RefreshScale()
{
    const Tab* tab = CurrentTab();
    if (tab == nullptr) {
        scale_->clear();
        return;
    }
    // A string_view need not end in a zero byte, so its size is passed along.
    const std::string_view unit = cad::UnitName(tab->document->Units());
    scale_->setText(QStringLiteral("縮尺 %1  %2")
                        .arg(ScaleText(ScaleOf(*tab->document)),
                             QString::fromUtf8(unit.data(), qsizetype(unit.size()))));
}

} // namespace quillane::gui
