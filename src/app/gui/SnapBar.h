// The snapping bar of the drawing window: how a pick snaps (free, grid,
// end points) and the grid's spacing.
#pragma once

#include "cad/BuiltinHost.h"

#include <QToolBar>

class QActionGroup;
class QDoubleSpinBox;

namespace quillane::gui {

class SnapBar final : public QToolBar {
    Q_OBJECT

public:
    SnapBar(const cad::SnapSettings& initial, QWidget* parent = nullptr);

    cad::SnapMode Mode() const;
    double GridSpacing() const;
    // Shows `mode` and `grid` without asking the user; sends changed().
    void Set(cad::SnapMode mode, double grid);

signals:
    // The user (or Set) chose another mode or spacing.
    void changed();

private:
    QActionGroup* modes_ = nullptr;
    QDoubleSpinBox* gridSpacing_ = nullptr;
};

} // namespace quillane::gui
