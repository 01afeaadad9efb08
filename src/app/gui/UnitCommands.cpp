// The drawing window's drawing unit: changing it from the edit menu as one
// step to undo.
#include "app/gui/DrawingWindow.h"

#include "app/gui/GuiText.h"
#include "cad/units/DrawingUnits.h"

#include <QMenu>
#include <QUndoStack>

namespace quillane::gui {

// A drawing's unit from one to another. The coordinates stay as they are:
// what changes is the size that the next legends get.
class DrawingWindow::UnitChange final : public QUndoCommand {
public:
    UnitChange(DrawingWindow& window, std::shared_ptr<cad::BuiltinDocument> document,
               cad::DrawingUnit to, QUndoCommand* parent = nullptr)
        : QUndoCommand(QStringLiteral("単位の変更 %1").arg(UnitText(to)), parent), window_(window),
          document_(std::move(document)), from_(document_->Units()), to_(to)
    {
    }

    void redo() override { Apply(to_); }
    void undo() override { Apply(from_); }

private:
    void Apply(cad::DrawingUnit unit)
    {
        document_->SetUnits(unit);
        window_.DrawingChanged(*document_);
    }

    DrawingWindow& window_;
    std::shared_ptr<cad::BuiltinDocument> document_;
    cad::DrawingUnit from_;
    cad::DrawingUnit to_;
};

bool DrawingWindow::ChangeUnits(cad::DrawingUnit unit)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || !cad::ReportedScale(tab->document->MapScale(), unit)) {
        return false;
    }
    if (tab->document->Units() != unit) {
        tab->undo->push(new UnitChange(*this, tab->document, unit));
    }
    return true;
}

void DrawingWindow::BuildUnitMenu(QMenu& menu)
{
    for (const cad::DrawingUnit unit : cad::kDrawingUnits) {
        QAction* action = menu.addAction(UnitText(unit), this, [this, unit] { ChangeUnits(unit); });
        action->setCheckable(true);
        action->setObjectName(
            QStringLiteral("units_%1")
                .arg(QString::fromUtf8(cad::UnitName(unit).data(),
                                       static_cast<qsizetype>(cad::UnitName(unit).size()))));
    }
    // The checks show the current drawing's unit when the menu opens.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] {
        const Tab* tab = CurrentTab();
        const auto actions = menu.actions();
        int i = 0;
        for (const cad::DrawingUnit unit : cad::kDrawingUnits) {
            QAction* action = actions.at(i++);
            action->setEnabled(tab != nullptr);
            action->setChecked(tab != nullptr && tab->document->Units() == unit);
        }
    });
}

} // namespace quillane::gui
