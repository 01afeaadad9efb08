// The snapping bar of the drawing window.
#include "app/gui/SnapBar.h"

#include "cad/model/DrawingSnap.h"

#include <QAction>
#include <QActionGroup>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>

#include <utility>

namespace quillane::gui {

// The starting values are put in before the signals are connected, so building the bar emits no
// changed. A later control should keep that order.
SnapBar::SnapBar(const cad::SnapSettings& initial, QWidget* parent)
    : QToolBar(QStringLiteral("スナップ"), parent)
{
    // QMainWindow saves and restores a tool bar's state by its object name.
    setObjectName("snapBar");
    setMovable(false);
    addWidget(new QLabel(QStringLiteral(" スナップ: "), this));
    // A QActionGroup is exclusive by default: checking one mode unchecks the others.
    modes_ = new QActionGroup(this);
    const std::pair<const char*, cad::SnapMode> modes[] = {
        {"自由", cad::SnapMode::Free},      {"グリッド", cad::SnapMode::Grid},
        {"端点", cad::SnapMode::Endpoints}, {"頂点", cad::SnapMode::Vertex},
        {"線上", cad::SnapMode::Line},      {"複合", cad::SnapMode::Objects},
    };
    for (const auto& [caption, mode] : modes) {
        QAction* action = addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        // The mode travels with the action; Mode() and Set() read it back from here, so captions
        // and order may change freely.
        action->setData(static_cast<int>(mode));
        action->setChecked(mode == initial.mode);
        modes_->addAction(action);
    }
    // What 複合 snaps to, in the order it prefers them.
    auto* objects = new QMenu(this);
    const std::pair<const char*, unsigned> kinds[] = {
        {"端点", cad::kSnapEnd},    {"交点", cad::kSnapIntersection}, {"中点", cad::kSnapMidpoint},
        {"頂点", cad::kSnapVertex}, {"線上", cad::kSnapNearest},
    };
    for (const auto& [caption, bit] : kinds) {
        QAction* action = objects->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        // Here 0 means that nothing was chosen yet and checks every kind, while SetObjects(0)
        // unchecks them all.
        action->setChecked(initial.objects == 0 || (initial.objects & bit) != 0);
        action->setData(bit);
        objects_.push_back(action);
        // toggled also fires when code checks the action, which is why SetObjects blocks it.
        connect(action, &QAction::toggled, this, &SnapBar::changed);
    }
    auto* chooser = new QToolButton(this);
    chooser->setObjectName("objectSnaps");
    chooser->setText(QStringLiteral("複合の対象"));
    chooser->setToolTip(QStringLiteral(
        "複合で吸い付く先。近いものが先で、同じ近さなら 端点・交点・中点・頂点 の順。"
        "線上は、ほかに吸い付く先がないときだけです。"));
    chooser->setMenu(objects);
    chooser->setPopupMode(QToolButton::InstantPopup);
    addWidget(chooser);
    addSeparator();
    addWidget(new QLabel(QStringLiteral(" グリッド間隔: "), this));
    gridSpacing_ = new QDoubleSpinBox(this);
    gridSpacing_->setObjectName("gridSpacing");
    // Set before the range, because the spin box rounds its limits to the decimals it has: with
    // the default two, 0.001 would become 0.
    gridSpacing_->setDecimals(3);
    gridSpacing_->setRange(0.001, 1e7);
    // A grid of 0 or less, which is no spacing of its own, starts the box at 1.
    gridSpacing_->setValue(initial.grid > 0.0 ? initial.grid : 1.0);
    addWidget(gridSpacing_);
    addSeparator();
    addWidget(new QLabel(QStringLiteral(" 範囲: "), this));
    aperture_ = new QSpinBox(this);
    aperture_->setObjectName("snapAperture");
    aperture_->setRange(1, 100);
    aperture_->setSuffix(QStringLiteral(" px"));
    aperture_->setValue(kDefaultAperturePixels);
    aperture_->setToolTip(QStringLiteral("マウスの位置からこの画面上の距離 (ピクセル) までにある点や線に吸い付けます。"));
    addWidget(aperture_);
    toggle_ = new QAction(QStringLiteral("スナップの切り替え"), this);
    toggle_->setObjectName("toggleSnapping");
    toggle_->setShortcut(Qt::Key_F3);
    toggle_->setShortcutContext(Qt::WindowShortcut);
    connect(toggle_, &QAction::triggered, this, &SnapBar::ToggleSnapping);
    // Not shown as a button (the bar's layout shows every action it holds,
    // hidden or not): the key is the window's, or the bar's own without one.
    if (parent != nullptr) {
        parent->addAction(toggle_);
    } else {
        QToolBar::addAction(toggle_);
    }
    connect(aperture_, &QSpinBox::valueChanged, this, &SnapBar::changed);
    // triggered comes only from the user's choice, not from setChecked, so Set has to emit changed
    // itself.
    connect(modes_, &QActionGroup::triggered, this, &SnapBar::changed);
    // Unlike triggered, valueChanged also fires for a value set in code; Set blocks it for that
    // reason.
    connect(gridSpacing_, &QDoubleSpinBox::valueChanged, this, &SnapBar::changed);
}

cad::SnapMode SnapBar::Mode() const
{
    if (const QAction* checked = modes_->checkedAction()) {
        return static_cast<cad::SnapMode>(checked->data().toInt());
    }
    // Reached when no action is checked, as when the initial mode matched none of them.
    return cad::SnapMode::Free;
}

unsigned SnapBar::Objects() const
{
    // The bits of the checked kinds joined together; 0 when none is checked.
    unsigned objects = 0;
    for (const QAction* action : objects_) {
        if (action->isChecked()) {
            objects |= action->data().toUInt();
        }
    }
    return objects;
}

void SnapBar::SetObjects(unsigned objects)
{
    for (QAction* action : objects_) {
        // Each action is kept quiet so that listeners hear one changed after the last is set, not
        // one per kind with the choice half made.
        const QSignalBlocker quiet(action);
        action->setChecked((objects & action->data().toUInt()) != 0);
    }
    emit changed();
}

int SnapBar::AperturePixels() const
{
    return aperture_->value();
}

void SnapBar::SetAperturePixels(int pixels)
{
    // The box holds the value within 1 to 100, so 150 becomes 100. changed follows through
    // valueChanged, and only if the value differs.
    aperture_->setValue(pixels);
}

// From Grid, the first call remembers Grid and goes to Free, the second returns to Grid. Choosing
// Free by its button does not touch beforeOff_, so the next call goes back to the mode last
// switched off here.
void SnapBar::ToggleSnapping()
{
    const cad::SnapMode mode = Mode();
    if (mode != cad::SnapMode::Free) {
        beforeOff_ = mode;
        Set(cad::SnapMode::Free, GridSpacing());
    } else {
        Set(beforeOff_, GridSpacing());
    }
}

double SnapBar::GridSpacing() const
{
    return gridSpacing_->value();
}

void SnapBar::Set(cad::SnapMode mode, double grid)
{
    {
        // Blocked only while the value is set: otherwise listeners would be told of the new
        // spacing while the old mode is still checked.
        const QSignalBlocker quiet(gridSpacing_);
        // The box rounds to three decimals and keeps to its range, so GridSpacing() may differ
        // from what was passed: 0 becomes 0.001.
        gridSpacing_->setValue(grid);
    }
    for (QAction* action : modes_->actions()) {
        if (action->data().toInt() == static_cast<int>(mode)) {
            // The group unchecks the former mode. A mode that no action carries leaves the choice
            // as it was.
            action->setChecked(true);
        }
    }
    // Sent even when neither value changed; a caller that only mirrors a drawing's state blocks
    // the bar's signals, as DrawingWindow::ShowGrid does.
    emit changed();
}

} // namespace quillane::gui
