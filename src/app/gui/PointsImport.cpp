// ファイル → 点の読み込み: a points file drawn as one legend line, its points
// clicked in the drawing of the pick and Enter pressed, as a user would.
#include "app/gui/DrawingWindow.h"

#include "app/gui/GuiText.h"
#include "headless/PointsFile.h"
#include "base/Message.h"

#include <QFileInfo>

#include <exception>

namespace quillane::gui {

PointsImport DrawingWindow::PointsImportProposal() const
{
    return PointsImport{lastPointsPath_, AxisOrderShown() == cad::AxisOrder::NorthEast};
}

void DrawingWindow::AskPointsImport()
{
    const QString legend = pickStarter_.describe ? pickStarter_.describe() : QString();
    PointsImportDialog dialog(PointsImportProposal(), legend, this);
    const bool accepted =
        askPointsImport_ ? askPointsImport_(dialog) : dialog.exec() == QDialog::Accepted;
    if (accepted) {
        ImportPoints(dialog.Import());
    }
}

bool DrawingWindow::ImportPoints(const PointsImport& import)
{
    lastPointsPath_ = import.path;
    if (PickGoingOn()) {
        Report(QStringLiteral("点を指示している途中です。Enter で確定するか Esc で取り消してから、"
                              "%1 を読み込んでください。")
                   .arg(import.path));
        return false;
    }
    // The file is read and checked whole before any point is clicked, so a
    // fault leaves no half-picked line.
    const std::string path = import.path.toStdString();
    headless::FilePoints points;
    try {
        points = headless::ReadPointsFile(path, import.swapXY);
        headless::CheckPickable(path, points);
    } catch (const std::exception& e) {
        Report(Utf8Text(JapaneseOf(e)));
        return false;
    }
    if (!toolRunning_ && !(pickStarter_.start && pickStarter_.start())) {
        Report(QStringLiteral("凡例線を引き始められません。ツール → 保安林凡例 (Ctrl+L) で"
                              "ツールウィンドウを開き、凡例の種類を選んでから読み込んでください。"));
        return false;
    }
    Tab* tab = CurrentTab();
    if (tab == nullptr || !toolRunning_) {
        return false;
    }
    const auto before = tab->document->Primitives().Count();
    importingPoints_ = true;
    for (const auto& point : points) {
        tab->canvas->ClickAt(host::HostPoint(point[0], point[1]));
    }
    importingPoints_ = false;
    ToolKey(13);
    if (tab->document->Primitives().Count() == before) {
        // The tool said why (a legend that could not be drawn); its picks
        // stay for the user to see.
        return false;
    }
    ShowMessage(QStringLiteral("%1 の %2 点で凡例線を引きました。")
                    .arg(QFileInfo(import.path).fileName())
                    .arg(points.size()),
                8000);
    return true;
}

} // namespace quillane::gui
