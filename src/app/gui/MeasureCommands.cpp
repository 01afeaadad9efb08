// ツール → 距離を測る / 面積を測る / 地物の属性: the measurement of the current
// drawing in the status bar, on the ground and on paper (the drawing's unit
// and scale give both), and the attributes of the reference map's feature
// clicked, in a panel of their own.
#include "app/gui/DrawingWindow.h"
#include "cad/units/Measure.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>

namespace quillane::gui {
namespace {

// Fixed notation with two decimals, so large values never turn to an exponent: 1234.5 gives
// "1234.50". Hectares are formatted apart, with four.
QString Number(double value)
{
    return QString::number(value, 'f', 2);
}

// Words the running measurement of one canvas. Any use other than Area is worded as a distance, so
// ShowMeasure calls this only for the two measuring uses.
QString MeasureText(const DrawingCanvas& canvas)
{
    const auto& points = canvas.MeasurePoints();
    // Before the first click there is nothing to measure, so the user is told what to click.
    // Returning here also means the document is dereferenced only once there is a point.
    if (points.empty()) {
        return canvas.Use() == DrawingCanvas::ClickUse::Area
                   ? QStringLiteral("面積: 囲む点をクリックしてください")
                   : QStringLiteral("距離: 点をクリックしてください");
    }
    const cad::BuiltinDocument& document = *canvas.Document();
    const cad::ScaleRatio scale = document.MapScale();
    const cad::DrawingUnit unit = document.Units();
    const QString ended = canvas.MeasureEnded() ? QStringLiteral("（確定）") : QString();
    if (canvas.Use() == DrawingCanvas::ClickUse::Area) {
        // The ring's area is taken in square drawing units, and scale and unit then turn it into
        // both the ground and the paper figure.
        const cad::Measured area = cad::MeasuredArea(cad::RingArea(points), scale, unit);
        // A hectare is 10000 m², so 12345.678 m² shows as "12345.68" and "1.2346 ha". The three
        // strings given in one call fill %1 to %3 together, then the point count takes %4 and the
        // ending mark %5. That mark is an empty string while the measurement is still open, which
        // makes its place vanish.
        return QStringLiteral("面積 %1 m²（%2 ha）  図上 %3 mm²  %4 点%5")
            .arg(Number(area.ground), QString::number(area.ground / 10000.0, 'f', 4),
                 Number(area.paper))
            .arg(points.size())
            .arg(ended);
    }
    const cad::Measured length = cad::MeasuredLength(cad::PathLength(points), scale, unit);
    return QStringLiteral("距離 %1 m  図上 %2 mm  %3 点%4")
        .arg(Number(length.ground), Number(length.paper))
        .arg(points.size())
        .arg(ended);
}

} // namespace

// Makes the action group, the label and the attribute panel that the other methods here use
// without a null check, so it must run before any canvas is connected or measured. The tab widget
// must already exist, since its signal is connected here.
void DrawingWindow::BuildMeasureActions(QMenu& tools)
{
    tools.addSeparator();
    clickUses_ = new QActionGroup(this);
    // ExclusiveOptional lets the user click the checked action again to uncheck it. Then no action
    // is checked, which ChosenClickUse reads as the plain Tool use.
    clickUses_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto add = [&](const QString& text, const char* name, const QString& tip) {
        QAction* action = tools.addAction(text);
        // ChosenClickUse tells the actions apart by these names. A measuring action renamed only
        // here would be taken for Identify there.
        action->setObjectName(name);
        action->setCheckable(true);
        action->setToolTip(tip);
        clickUses_->addAction(action);
    };
    add(QStringLiteral("距離を測る(&D)"), "measureDistance",
        QStringLiteral("クリックした点を結ぶ長さを、地上と図上で示します。右クリックか Esc で確定します"));
    add(QStringLiteral("面積を測る(&A)"), "measureArea",
        QStringLiteral("クリックした点で囲む面積を、地上と図上で示します。右クリックか Esc で確定します"));
    add(QStringLiteral("地物の属性(&I)"), "identifyFeature",
        QStringLiteral("参照図の線やポリゴンの辺をクリックすると、その地物の属性を示します"));
    // The group sends triggered when the user activates an action, not when code calls setChecked.
    // Whoever unchecks an action in code must therefore set the canvases' use too, as the
    // clickUseEnded handler does.
    connect(clickUses_, &QActionGroup::triggered, this, [this] {
        const DrawingCanvas::ClickUse use = ChosenClickUse();
        // All open tabs get the same use, so switching tabs never changes what a click does.
        for (const auto& tab : tabs_) {
            tab->canvas->SetClickUse(use);
        }
        if (use == DrawingCanvas::ClickUse::Identify) {
            attributes_->show();
        }
    });

    measure_ = new QLabel(this);
    measure_->setObjectName("measure");
    statusBar()->addPermanentWidget(measure_);
    // One label serves all tabs, so it is written anew from the canvas that comes to the front,
    // and emptied when no canvas is left.
    connect(tabWidget_, &QTabWidget::currentChanged, this, [this](int) {
        if (DrawingCanvas* canvas = CurrentCanvas()) {
            ShowMeasure(*canvas);
        } else {
            measure_->clear();
        }
    });

    attributes_ = new QDockWidget(QStringLiteral("地物の属性"), this);
    attributes_->setObjectName("attributesPanel");
    attributeTable_ = new QTableWidget(0, 2, attributes_);
    attributeTable_->setObjectName("featureAttributes");
    attributeTable_->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("値")});
    attributeTable_->horizontalHeader()->setStretchLastSection(true);
    attributeTable_->verticalHeader()->hide();
    attributeTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    attributes_->setWidget(attributeTable_);
    addDockWidget(Qt::RightDockWidgetArea, attributes_);
    // The panel stays out of sight until Identify is chosen or a feature's attributes arrive.
    attributes_->hide();
}

// The checked action is the only record of the choice; the use is worked out from it each time, so
// the menu and the canvases start from the same state.
DrawingCanvas::ClickUse DrawingWindow::ChosenClickUse() const
{
    const QAction* chosen = clickUses_->checkedAction();
    if (chosen == nullptr) {
        return DrawingCanvas::ClickUse::Tool;
    }
    if (chosen->objectName() == QLatin1String("measureDistance")) {
        return DrawingCanvas::ClickUse::Distance;
    }
    if (chosen->objectName() == QLatin1String("measureArea")) {
        return DrawingCanvas::ClickUse::Area;
    }
    // Reached by elimination: the group holds three actions and two were tested above. A fourth
    // action would need its own test before this line.
    return DrawingCanvas::ClickUse::Identify;
}

// Meant to be called once for each canvas, since a second call would connect the handlers twice.
// The canvas takes over the use chosen now, so a drawing opened in the middle of measuring joins
// in.
void DrawingWindow::ConnectMeasuring(DrawingCanvas& canvas)
{
    canvas.SetClickUse(ChosenClickUse());
    connect(&canvas, &DrawingCanvas::measureChanged, this, [this](DrawingCanvas* source) {
        // A change in a canvas behind the current one must not overwrite the label; its figures
        // are read when its tab comes to the front.
        if (source == CurrentCanvas()) {
            ShowMeasure(*source);
        }
    });
    // Whichever canvas ends the use, it ends for all: the action is unchecked and every tab goes
    // back to Tool. There may be no checked action left, hence the test.
    connect(&canvas, &DrawingCanvas::clickUseEnded, this, [this] {
        if (QAction* chosen = clickUses_->checkedAction()) {
            chosen->setChecked(false);
        }
        for (const auto& tab : tabs_) {
            tab->canvas->SetClickUse(DrawingCanvas::ClickUse::Tool);
        }
    });
    connect(&canvas, &DrawingCanvas::featureIdentified, this, &DrawingWindow::ShowAttributes);
}

// For the Tool and Identify uses the label is emptied, so no old measurement stays in the status
// bar.
void DrawingWindow::ShowMeasure(const DrawingCanvas& canvas)
{
    const bool measuring = canvas.Use() == DrawingCanvas::ClickUse::Distance ||
                           canvas.Use() == DrawingCanvas::ClickUse::Area;
    measure_->setText(measuring ? MeasureText(canvas) : QString());
}

QString DrawingWindow::MeasureShown() const
{
    return measure_->text();
}

// The names decide the number of rows. With three names and two values, value(row) gives an empty
// string for the third, where plain indexing would run past the end.
void DrawingWindow::ShowAttributes(const QString& source, const QStringList& names,
                                   const QStringList& values)
{
    attributes_->setWindowTitle(QStringLiteral("地物の属性 — %1").arg(source));
    // Rows must exist before setItem can fill them. Going from five attributes to two also drops
    // the three rows left over from the last feature.
    attributeTable_->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        attributeTable_->setItem(row, 0, new QTableWidgetItem(names[row]));
        // The table owns the items it is given and deletes those they replace, so nothing is freed
        // here.
        attributeTable_->setItem(row, 1, new QTableWidgetItem(values.value(row)));
    }
    attributes_->show();
    ShowMessage(QStringLiteral("%1 の属性を示しました。").arg(source), 5000);
}

} // namespace quillane::gui
