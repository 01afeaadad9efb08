// The drawing window's printing: ファイル → 印刷… through Qt's print dialog
// to any printer of the system, 印刷プレビュー… showing the sheet, 地図として
// PDF 出力… writing the same sheet as `quillane print`, and 印刷範囲を指定,
// a frame dragged on the drawing. Every one lays the sheet out with the
// command's layout (sheet/SheetLayout.h); the printer and the preview paint
// it with SheetPainter, the PDF is written by the command's writer.
#include "app/gui/DrawingWindow.h"
#include "app/gui/GuiText.h"
#include "app/gui/SheetPainter.h"
#include "base/Message.h"
#include "headless/samples/KindSamples.h"
#include "maps/MapError.h"
#include "sheet/SheetPdf.h"

#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <filesystem>

namespace quillane::gui {

namespace {

// Asks for the paper, its orientation, the title and the scale.
std::optional<DrawingWindow::PrintSettings> AskPrintSettingsDialog(QWidget* parent,
                                                                   const QString& caption,
                                                                   const DrawingWindow::PrintSettings& proposal)
{
    // The dialog lives on the stack and is the parent of every widget made here, directly or
    // through the layout, so they all go when it does. Cancelling or closing it gives nullopt; the
    // texts come back as typed, and PrepareSheet checks them.
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* form = new QFormLayout(&dialog);
    auto* paper = new QComboBox(&dialog);
    for (const char* name : {"A4", "A3", "A2", "A1", "A0"}) {
        paper->addItem(QLatin1String(name));
    }
    paper->setCurrentText(proposal.paper);
    auto* orientation = new QComboBox(&dialog);
    // The order of these entries is part of the contract: the index itself is stored as the
    // orientation, and PrepareSheet reads 1 as portrait, 2 as landscape and anything else as
    // either.
    orientation->addItems({QStringLiteral("収まる向き"), QStringLiteral("縦"), QStringLiteral("横")});
    orientation->setCurrentIndex(proposal.orientation);
    auto* title = new QLineEdit(proposal.title, &dialog);
    auto* scale = new QLineEdit(proposal.scale, &dialog);
    form->addRow(QStringLiteral("用紙:"), paper);
    form->addRow(QStringLiteral("向き:"), orientation);
    form->addRow(QStringLiteral("表題:"), title);
    form->addRow(QStringLiteral("縮尺:"), scale);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return DrawingWindow::PrintSettings{paper->currentText(), orientation->currentIndex(),
                                        title->text(), scale->text()};
}

// Splits at the colon and accepts exactly two positive whole numbers, with blanks around each
// allowed: " 1 : 2500 " gives {1, 2500}. "5000" has one part, "1:2:3" has three, "1:0" has no
// positive denominator, and "1:2.5" or a number too large for int fails in toInt; all of these
// give nullopt.
std::optional<cad::ScaleRatio> ParseRatio(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool ok1 = false, ok2 = false;
    const int numerator = parts[0].trimmed().toInt(&ok1);
    const int denominator = parts[1].trimmed().toInt(&ok2);
    if (!ok1 || !ok2 || numerator <= 0 || denominator <= 0) {
        return std::nullopt;
    }
    return cad::ScaleRatio{numerator, denominator};
}

// A0 leaves the switch and shares the final return, so each path returns a value. With no default
// label, a compiler can warn when a paper size is added to the enum but not here.
QPageSize::PageSizeId PageSizeOf(cad::PaperSize paper)
{
    switch (paper) {
    case cad::PaperSize::A4:
        return QPageSize::A4;
    case cad::PaperSize::A3:
        return QPageSize::A3;
    case cad::PaperSize::A2:
        return QPageSize::A2;
    case cad::PaperSize::A1:
        return QPageSize::A1;
    case cad::PaperSize::A0:
        break;
    }
    return QPageSize::A0;
}

} // namespace

void DrawingWindow::BuildPrintActions(QMenu& file)
{
    file.addAction(QStringLiteral("印刷範囲を指定(&E)"), this, [this] {
            // Only starts the drag. The frame takes effect later, when PrepareSheet reads it from
            // the canvas for the next output.
            if (DrawingCanvas* canvas = CurrentCanvas()) {
                canvas->StartPrintAreaDrag();
                ShowMessage(QStringLiteral("印刷する範囲をドラッグしてください"), 5000);
            }
        })->setObjectName("printArea");
    file.addAction(QStringLiteral("地図として PDF 出力(&H)..."), this, [this] {
            // PrepareSheet has already reported any error, so an empty result, here and in the two
            // actions below, just ends the action. The file name is asked only once the sheet is
            // laid out.
            const auto sheet = PrepareSheet(QStringLiteral("地図として PDF 出力"));
            if (!sheet) {
                return;
            }
            const QString path = AskExportPath(QStringLiteral("地図として PDF 出力"),
                                               QStringLiteral("PDF (*.pdf)"), "-地図.pdf");
            if (path.isEmpty()) {
                return;
            }
            // Caught here because an exception must not leave a slot and pass through Qt's event
            // loop.
            try {
                sheet::WriteSheetsPdf(sheet->request, sheet->pages, path.toStdString());
                ShowMessage(QStringLiteral("%1 に書き出しました").arg(path), 5000);
            } catch (const std::exception& e) {
                Report(QString::fromStdString(JapaneseOf(e)));
            }
        })->setObjectName("exportSheetPdf");
    file.addAction(QStringLiteral("印刷プレビュー(&W)..."), this, [this] {
            const auto sheet = PrepareSheet(QStringLiteral("印刷プレビュー"));
            if (!sheet) {
                return;
            }
            QPrinter printer(QPrinter::HighResolution);
            SetUpPrinter(printer, *sheet);
            QPrintPreviewDialog preview(&printer, this);
            // The preview can ask for the pages repeatedly, for instance after its page setup
            // changes; each time the same laid-out pages are painted again. Capturing the local
            // sheet by reference works because exec() returns before it goes out of scope.
            connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                    [&](QPrinter* target) { PaintSheets(*target, *sheet); });
            preview.exec();
        })->setObjectName("printPreview");
    file.addAction(QStringLiteral("印刷(&T)..."), QKeySequence::Print, this, [this] {
            const auto sheet = PrepareSheet(QStringLiteral("印刷"));
            if (!sheet) {
                return;
            }
            QPrinter printer(QPrinter::HighResolution);
            // Set before the user is asked, so that the dialog opens with the sheet's paper and
            // orientation.
            SetUpPrinter(printer, *sheet);
            // A set askPrinter_ takes the place of the system dialog; returning false cancels the
            // printing.
            if (askPrinter_) {
                if (!askPrinter_(printer)) {
                    return;
                }
            } else {
                QPrintDialog dialog(&printer, this);
                if (dialog.exec() != QDialog::Accepted) {
                    return;
                }
            }
            PaintSheets(printer, *sheet);
        })->setObjectName("print");
}

// Asks for the settings, turns them into a sheet request and lays out its pages. Gives nullopt
// when no drawing is open, the user cancels, or something fails, the last being reported here. The
// request holds the document's address, so the document must outlive the result.
std::optional<DrawingWindow::PreparedSheet> DrawingWindow::PrepareSheet(const QString& caption)
{
    DrawingCanvas* canvas = CurrentCanvas();
    if (canvas == nullptr) {
        return std::nullopt;
    }
    const cad::BuiltinDocument& document = *canvas->Document();
    PrintSettings proposal = lastPrint_;
    proposal.title = proposal.title.isEmpty() ? Utf8Text(document.Name()) : proposal.title;
    const cad::ScaleRatio own = document.MapScale();
    // The scale is proposed afresh from the document each time, so of the last settings just paper
    // and orientation carry over.
    proposal.scale = QStringLiteral("%1:%2").arg(own.numerator).arg(own.denominator);
    const auto settings = askPrint_ ? askPrint_(proposal)
                                    : AskPrintSettingsDialog(this, caption, proposal);
    if (!settings) {
        return std::nullopt;
    }
    // Kept before the checks below, so the choices survive a failed layout. The title is cleared
    // so that the next proposal takes the name of the drawing then current.
    lastPrint_ = *settings;
    lastPrint_.title.clear();
    try {
        auto sheet = std::make_shared<PreparedSheet>();
        sheet::SheetRequest& request = sheet->request;
        request.document = &document;
        const auto paper = cad::ParsePaperSize(settings->paper.toStdString());
        if (!paper) {
            Report(QStringLiteral("用紙 %1 はありません。A4〜A0 を選んでください").arg(settings->paper));
            return std::nullopt;
        }
        request.paper = *paper;
        request.orientation = settings->orientation == 1   ? cad::PaperOrientation::Portrait
                              : settings->orientation == 2 ? cad::PaperOrientation::Landscape
                                                           : cad::PaperOrientation::Either;
        request.title = settings->title.toStdString();
        const auto scale = ParseRatio(settings->scale);
        if (!scale) {
            Report(QStringLiteral("縮尺 %1 は 1:5000 のように書いてください").arg(settings->scale));
            return std::nullopt;
        }
        request.scale = scale;
        // Without a dragged frame the extent stays as the request was created.
        if (const auto& area = canvas->PrintArea()) {
            request.extent = cad::Extent{(*area)[0], (*area)[1], (*area)[2], (*area)[3]};
        }
        request.date = QDate::currentDate().toString(QStringLiteral("yyyy年M月d日")).toStdString();
        // The layout has to be read before the samples are drawn, since they take their text
        // height from it.
        request.layout = sheet::ReadSheetTemplate(SheetTemplatePath());
        request.samples = headless::DrawTableSamples(programFiles_, document, 25.0,
                                                     request.layout.textHeight);
        sheet->pages = sheet::LayOutSheets(request, sheet::SeriesKind::One);
        return *sheet;
    } catch (const maps::MapError& e) {
        Report(Utf8Text(e.JapaneseText()));
    } catch (const std::exception& e) {
        Report(QString::fromStdString(JapaneseOf(e)));
    }
    return std::nullopt;
}

std::string DrawingWindow::SheetTemplatePath() const
{
    constexpr const char* kName = "SheetTemplate.ini";
    // The user's own beside the settings, else one beside the legend kinds
    // in use, else the one shipped with the program's definitions.
    std::error_code error;
    for (const std::string& beside : {programFiles_.settings, programFiles_.combination}) {
        const std::filesystem::path candidate = std::filesystem::path(beside).parent_path() / kName;
        // The overload with an error code does not throw: a path that cannot be examined counts as
        // absent and the search goes on.
        if (std::filesystem::is_regular_file(candidate, error)) {
            return candidate.string();
        }
    }
    // Returned without checking that the file exists.
    return (std::filesystem::path(
                tool::LocateProgramFiles({}, tool::CurrentSurroundings()).programFolder) /
            kName)
        .string();
}

// Needs at least one page. The orientation comes from the first page's laid-out size, because the
// request may leave it open: 420 wide by 297 high gives landscape, a square page portrait.
void DrawingWindow::SetUpPrinter(QPrinter& printer, const PreparedSheet& sheet) const
{
    const sheet::SheetPage& first = sheet.pages.front();
    // Puts the painter's origin at the corner of the paper instead of the printable area, in
    // keeping with the zero margins below.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(PageSizeOf(sheet.request.paper)),
                                      first.width > first.height ? QPageLayout::Landscape
                                                                 : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    printer.setDocName(QString::fromStdString(sheet.request.title));
}

void DrawingWindow::PaintSheets(QPrinter& printer, const PreparedSheet& sheet)
{
    QPainter painter(&printer);
    // Read at painting time, as the dialog may have changed the printer's resolution. At 600 dots
    // an inch this is 600 / 25.4, about 23.6 dots a millimetre.
    const double dotsPerMillimetre = printer.resolution() / 25.4;
    // One cache serves all the pages of this run.
    MapDetailCache cache;
    for (std::size_t i = 0; i < sheet.pages.size(); ++i) {
        // The printer already stands on its first page when painting begins; calling newPage()
        // there too would put out a blank sheet first.
        if (i > 0) {
            printer.newPage();
        }
        PaintSheetPage(painter, sheet.pages[i], sheet.request, dotsPerMillimetre, cache);
    }
}

} // namespace quillane::gui
