// Points typed into the coordinate box, taken as clicks in the drawing of
// the pick.
#include "app/gui/DrawingWindow.h"

#include "cad/refmaps/ReferenceMaps.h"

#include <QLineEdit>

namespace quillane::gui {

namespace {

// Turns typed coordinates into a click on a drawing's canvas. The document's reference system
// decides the axis order, the text is parsed in that order with the last picked point as the base
// for relative input, and the point then goes to the tab's canvas. Refused text brings a message
// and the box is not cleared.
cad::AxisOrder OrderOf(const cad::BuiltinDocument& document)
{
    return cad::AxisOrderOf(document.Maps().Crs());
}

} // namespace

cad::AxisOrder DrawingWindow::AxisOrderShown() const
{
    const Tab* tab = CurrentTab();
    return tab != nullptr ? OrderOf(*tab->document) : cad::AxisOrder::EastNorth;
}

bool DrawingWindow::TakeTypedPoint(const QString& text)
{
    // The point goes to the drawing of the pick; relative points count from
    // its last point.
    Tab* tab = markDocument_ != nullptr ? TabOf(markDocument_) : CurrentTab();
    // The drawing of the pick wins over the current tab, so another tab may be in front; a null
    // tab is refused here, before it is used below.
    if (tab == nullptr || !toolRunning_) {
        ShowMessage(QStringLiteral("点を指示しているときに座標を入力してください。"), 5000);
        return false;
    }
    // Having no previous point is not an error yet: absolute input parses without one.
    const std::optional<host::HostPoint> previous =
        lastPicked_ ? lastPicked_() : std::optional<host::HostPoint>();
    const cad::TypedPoint typed =
        cad::ParseTypedPoint(text.toStdString(), previous, OrderOf(*tab->document));
    if (!typed.point) {
        const bool northFirst = OrderOf(*tab->document) == cad::AxisOrder::NorthEast;
        ShowMessage(typed.problem == cad::TypedPointProblem::NoPreviousPoint
                        ? QStringLiteral("「%1」: @ で始まる座標は前の点からです。"
                                         "最初の点は絶対座標で入力してください。")
                              .arg(text)
                        : QStringLiteral("「%1」は座標ではありません。%2").arg(
                              text, northFirst
                                        ? QStringLiteral("X,Y、@dX,dY または @距離<方向角 の形で入力してください。")
                                        : QStringLiteral("E,N、@dE,dN または @距離<角度 の形で入力してください。")),
                    8000);
        return false;
    }
    tab->canvas->ClickAt(*typed.point);
    coordinates_->Clear();
    return true;
}

} // namespace quillane::gui
