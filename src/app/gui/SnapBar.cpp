// The snapping bar of the drawing window.
#include "app/gui/SnapBar.h"

#include <QAction>
#include <QActionGroup>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>

#include <utility>

namespace quillane::gui {

SnapBar::SnapBar(const cad::SnapSettings& initial, QWidget* parent)
    : QToolBar(QStringLiteral("スナップ"), parent)
{
    setObjectName("snapBar");
    setMovable(false);
    addWidget(new QLabel(QStringLiteral(" スナップ: "), this));
    modes_ = new QActionGroup(this);
    const std::pair<const char*, cad::SnapMode> modes[] = {
        {"自由", cad::SnapMode::Free},      {"グリッド", cad::SnapMode::Grid},
        {"端点", cad::SnapMode::Endpoints}, {"頂点", cad::SnapMode::Vertex},
        {"線上", cad::SnapMode::Line},
    };
    for (const auto& [caption, mode] : modes) {
        QAction* action = addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setData(static_cast<int>(mode));
        action->setChecked(mode == initial.mode);
        modes_->addAction(action);
    }
    addSeparator();
    addWidget(new QLabel(QStringLiteral(" グリッド間隔: "), this));
    gridSpacing_ = new QDoubleSpinBox(this);
    gridSpacing_->setObjectName("gridSpacing");
    gridSpacing_->setDecimals(3);
    gridSpacing_->setRange(0.001, 1e7);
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
    // Not shown as a button: the key works while the bar is in the window.
    QToolBar::addAction(toggle_);
    if (QWidget* button = widgetForAction(toggle_)) {
        button->hide();
    }
    connect(aperture_, &QSpinBox::valueChanged, this, &SnapBar::changed);
    connect(modes_, &QActionGroup::triggered, this, &SnapBar::changed);
    connect(gridSpacing_, &QDoubleSpinBox::valueChanged, this, &SnapBar::changed);
}

cad::SnapMode SnapBar::Mode() const
{
    if (const QAction* checked = modes_->checkedAction()) {
        return static_cast<cad::SnapMode>(checked->data().toInt());
    }
    return cad::SnapMode::Free;
}

int SnapBar::AperturePixels() const
{
    return aperture_->value();
}

void SnapBar::SetAperturePixels(int pixels)
{
    aperture_->setValue(pixels);
}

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
        const QSignalBlocker quiet(gridSpacing_);
        gridSpacing_->setValue(grid);
    }
    for (QAction* action : modes_->actions()) {
        if (action->data().toInt() == static_cast<int>(mode)) {
            action->setChecked(true);
        }
    }
    emit changed();
}

} // namespace quillane::gui
