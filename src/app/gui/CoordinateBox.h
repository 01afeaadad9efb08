// The coordinate box of the drawing window: a point typed while picking
// ("X,Y", "@dx,dy", "@dist<angle"), labelled with the axes of the drawing's
// reference system.
#pragma once

#include "cad/units/TypedPoint.h"

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace quillane::gui {

// "X(北) -37900.000  Y(東) -11950.000" in a plane rectangular system,
// "E -11950.000  N -37900.000" elsewhere: the drawing point (x east, y
// north) as its users read it.
QString PositionText(double x, double y, cad::AxisOrder order);

class CoordinateBox final : public QWidget {
    Q_OBJECT

public:
    explicit CoordinateBox(QWidget* parent = nullptr);

    void SetOrder(cad::AxisOrder order);
    cad::AxisOrder Order() const { return order_; }
    // Takes the keyboard with the first character typed on the canvas.
    void Begin(const QString& typed);
    QLineEdit& Edit() const { return *edit_; }
    // Emptied for the next point, the keyboard kept.
    void Clear();

signals:
    // Enter with a point typed (full-width forms folded to ASCII).
    void pointEntered(const QString& text);
    // Enter or Backspace in the empty box: the pick's own keys (13, 8), as
    // on the canvas.
    void toolKey(int code);
    // The box is left (Escape): the keyboard goes back to the drawing.
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* axes_ = nullptr;
    QLineEdit* edit_ = nullptr;
    cad::AxisOrder order_ = cad::AxisOrder::EastNorth;
};

} // namespace quillane::gui
