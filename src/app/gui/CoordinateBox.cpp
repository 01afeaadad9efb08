// The coordinate box and the axis labels of typed and shown points.
#include "app/gui/CoordinateBox.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace quillane::gui {

// Drawing x is east and y is north, so the NorthEast form, where X names north, prints y first;
// both forms round to three decimals.
QString PositionText(double x, double y, cad::AxisOrder order)
{
    if (order == cad::AxisOrder::NorthEast) {
        return QStringLiteral("X(北) %1  Y(東) %2").arg(y, 0, 'f', 3).arg(x, 0, 'f', 3);
    }
    return QStringLiteral("E %1  N %2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3);
}

CoordinateBox::CoordinateBox(QWidget* parent) : QWidget(parent)
{
    setObjectName("coordinateBox");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    axes_ = new QLabel(this);
    axes_->setObjectName("coordinateAxes");
    edit_ = new QLineEdit(this);
    edit_->setObjectName("coordinateEdit");
    edit_->setMinimumWidth(160);
    edit_->setToolTip(QStringLiteral(
        "点を座標で指示します。X,Y（絶対）、@dX,dY（前の点から）、@距離<角度（前の点から）。"
        "Enter で確定します。図面上で数字か @ を打つとここに入ります。"));
    layout->addWidget(axes_);
    layout->addWidget(edit_);
    // Keys go to the focused line edit, not to this widget, so the filter is what lets eventFilter
    // see them first.
    edit_->installEventFilter(this);
    SetOrder(cad::AxisOrder::EastNorth);
}

// Changes the labels only: text already typed stays as it is, and pointEntered carries no order,
// so its receiver has to know it, for instance from Order().
void CoordinateBox::SetOrder(cad::AxisOrder order)
{
    order_ = order;
    axes_->setText(order == cad::AxisOrder::NorthEast ? QStringLiteral("座標 X(北),Y(東):")
                                                      : QStringLiteral("座標 E,N:"));
    edit_->setPlaceholderText(order == cad::AxisOrder::NorthEast ? QStringLiteral("X,Y  @dX,dY  @距離<方向角")
                                                                 : QStringLiteral("E,N  @dE,dN  @距離<角度"));
}

void CoordinateBox::Begin(const QString& typed)
{
    edit_->setFocus(Qt::OtherFocusReason);
    // Replaces any leftover text and puts the cursor at the end, so "1" followed by the keys 2 and
    // 3 gives "123".
    edit_->setText(typed);
}

void CoordinateBox::Clear()
{
    edit_->clear();
}

bool CoordinateBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Taken here: a line edit passes Enter on to the window, where it
        // would finish the line as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Compatibility folding turns "＠１２，３" into "@12,3" and a full-width space into a plain
            // one, which is then trimmed; a box of spaces alone therefore counts as empty.
            const QString text = edit_->text().normalized(QString::NormalizationForm_KC).trimmed();
            if (text.isEmpty()) {
                emit toolKey(13);
            } else {
                // The text stays in the box until Clear, Begin or the user changes it.
                emit pointEntered(text);
            }
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Emptied before left() is emitted, so its receivers find no text; no toolKey goes
            // out.
            edit_->clear();
            emit left();
            return true;
        }
        // Tested untrimmed, unlike Enter: with a lone space in the box, Backspace deletes the
        // space and the pick keeps its points.
        if (key->key() == Qt::Key_Backspace && edit_->text().isEmpty()) {
            emit toolKey(8);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillane::gui
