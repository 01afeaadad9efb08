// The snapping bar of the drawing window: how a pick snaps (free, grid,
// end points) and the grid's spacing, the aperture in pixels within which
// a pick snaps, and F3 to turn snapping off and on again.
#pragma once

#include "cad/model/BuiltinHost.h"

#include <QToolBar>

#include <vector>

class QActionGroup;
class QDoubleSpinBox;
class QSpinBox;

namespace quillane::gui {

class SnapBar final : public QToolBar {
    Q_OBJECT

public:
    SnapBar(const cad::SnapSettings& initial, QWidget* parent = nullptr);

    cad::SnapMode Mode() const;
    double GridSpacing() const;
    // Shows `mode` and `grid` without asking the user; sends changed().
    void Set(cad::SnapMode mode, double grid);
    // The object snaps on in 複合 (DrawingSnap's ObjectSnap bits).
    unsigned Objects() const;
    void SetObjects(unsigned objects);
    // How near (screen pixels) the pointer must be to what it snaps to.
    int AperturePixels() const;
    void SetAperturePixels(int pixels);
    static constexpr int kDefaultAperturePixels = 6;
    // F3: snapping off (自由), or back to the mode it had; to 頂点 when it
    // was off from the start.
    void ToggleSnapping();
    QAction& ToggleAction() const { return *toggle_; }

signals:
    // The user (or Set) chose another mode or spacing.
    void changed();

private:
    QActionGroup* modes_ = nullptr;
    QDoubleSpinBox* gridSpacing_ = nullptr;
    QSpinBox* aperture_ = nullptr;
    std::vector<QAction*> objects_;
    QAction* toggle_ = nullptr;
    cad::SnapMode beforeOff_ = cad::SnapMode::Vertex;
};

} // namespace quillane::gui
