// The drawing window's printing: a print area dragged on the drawing, the
// sheet written by ファイル → 地図として PDF 出力… and printed by ファイル →
// 印刷… (the printer's output a PDF file here, as a PDF printer of the
// system makes one), both read back by poppler.
#include "GuiFixture.h"
#include "WindowTests.h"

#include "app/gui/DrawingWindow.h"
#include "cad/model/BuiltinHost.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QDirIterator>
#include <QPrinter>
#include <QPrinterInfo>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QTest>

#include <cmath>
#include <memory>

using namespace quillane;
using namespace quillane::gui;
using namespace quillane::gui::testing;

class PrintTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aDraggedAreaIsWhatTheSheetShows();
    void thePrinterGetsTheSameSheet();
    void aCupsPdfPrinterPrintsTheSheet();

private:
    QString File(const QString& name) const { return under_.File(name); }
    // A drawing at 1:1000 in millimetres, a line 100 m along the bottom.
    void DrawALine();
    // What a reader prints for `pdf`.
    static QString Read(const QString& program, const QStringList& arguments);

    WindowUnderTest under_;
    std::unique_ptr<DrawingWindow>& window_ = under_.window;
    QStringList& failures_ = under_.failures;
};

void PrintTest::init()
{
    QVERIFY(under_.Open(900, 600));
    const QDir data(QStringLiteral(QUILLANE_SOURCE_DIR "/data"));
    for (const char* name : {"Pattern.ini", "Combination.ini", "SheetTemplate.ini"}) {
        QVERIFY(QFile::copy(data.filePath(QLatin1String(name)), File(QLatin1String(name))));
    }
    window_->SetProgramFiles(tool::ProgramFiles::InFolder(under_.folder->path().toStdString()));
    window_->SetPrintQuestion([](const DrawingWindow::PrintSettings& proposal) {
        auto settings = proposal;
        settings.paper = QStringLiteral("A4");
        settings.orientation = 2;
        settings.title = QStringLiteral("区域の印刷");
        return std::optional<DrawingWindow::PrintSettings>(settings);
    });
}

void PrintTest::cleanup()
{
    under_.Close();
}

void PrintTest::DrawALine()
{
    window_->NewDrawing(DrawingSetup{"区域図", {1, 1000}});
    auto line = under_.host->NewLine();
    line->StartPoint() = {0, 0};
    line->EndPoint() = {100000, 0};
    window_->CurrentCanvas()->Document()->Primitives().Add(line);
}

QString PrintTest::Read(const QString& program, const QStringList& arguments)
{
    QProcess reader;
    reader.start(program, arguments);
    if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
        return QStringLiteral("(%1 failed)").arg(program);
    }
    return QString::fromUtf8(reader.readAllStandardOutput());
}

void PrintTest::aDraggedAreaIsWhatTheSheetShows()
{
    DrawALine();
    DrawingCanvas* canvas = window_->CurrentCanvas();
    canvas->SetView(50000, 0, 0.002); // 2 pixels a metre of the drawing's millimetres
    window_->findChild<QAction*>("printArea")->trigger();
    QVERIFY(canvas->DraggingPrintArea());
    const QPoint from(canvas->width() / 2 - 100, canvas->height() / 2 - 30);
    const QPoint to(canvas->width() / 2 + 100, canvas->height() / 2 + 30);
    QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!canvas->DraggingPrintArea());
    QVERIFY(canvas->PrintArea().has_value());
    const auto area = *canvas->PrintArea();
    // 200 pixels across at 2 pixels a metre: 100 m about the line's middle.
    QVERIFY2(std::abs(area[0] - 0.0) < 1.0 && std::abs(area[2] - 100000.0) < 1.0,
             qPrintable(QStringLiteral("%1 .. %2").arg(area[0]).arg(area[2])));
    // No legend line was picked by the drag.
    QCOMPARE(canvas->Document()->Primitives().Count(), 1);

    window_->SetExportPathQuestion(
        [this](const QString&, const QString&, const QString&) { return File("地図.pdf"); });
    window_->findChild<QAction*>("exportSheetPdf")->trigger();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QVERIFY(Read("pdfinfo", {File("地図.pdf")}).contains("841.89 x 595.276 pts (A4)"));
    const QString text = Read("pdftotext", {"-raw", File("地図.pdf"), "-"});
    for (const char* expected : {"区域の印刷", "1:1000", "凡例"}) {
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    }
    // The frame round the dragged area: its ticks at round values, in
    // plain digits.
    QVERIFY2(text.contains("x=0") && text.contains("x=100000"), qPrintable(text));
}

void PrintTest::thePrinterGetsTheSameSheet()
{
    DrawALine();
    QString chosen;
    window_->SetPrinterQuestion([&](QPrinter& printer) {
        chosen = printer.pageLayout().pageSize().name() +
                 (printer.pageLayout().orientation() == QPageLayout::Landscape ? " landscape"
                                                                                : " portrait");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(File("printed.pdf"));
        return true;
    });
    QAction* print = window_->findChild<QAction*>("print");
    QVERIFY(print != nullptr);
    QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
    print->trigger();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    QCOMPARE(chosen, QStringLiteral("A4 landscape"));
    QVERIFY(Read("pdfinfo", {File("printed.pdf")}).contains("(A4)"));
    const QString text = Read("pdftotext", {"-raw", File("printed.pdf"), "-"});
    for (const char* expected : {"区域の印刷", "縮尺 1:1000", "x=50000"}) {
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    }
}

void PrintTest::aCupsPdfPrinterPrintsTheSheet()
{
    // A printer of the system as a user has one: CUPS with its PDF printer
    // (printer-driver-cups-pdf), which writes what it prints to ~/PDF.
    QString queue;
    for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
        if (info.makeAndModel().contains(QStringLiteral("CUPS-PDF"), Qt::CaseInsensitive)) {
            queue = info.printerName();
        }
    }
    if (queue.isEmpty()) {
        QSKIP("no CUPS PDF printer on this machine (printer-driver-cups-pdf and a running cupsd)");
    }
    DrawALine();
    const QDateTime started = QDateTime::currentDateTime().addSecs(-1);
    window_->SetPrinterQuestion([&](QPrinter& printer) {
        printer.setPrinterName(queue);
        return true;
    });
    window_->findChild<QAction*>("print")->trigger();
    QVERIFY2(failures_.isEmpty(), qPrintable(failures_.join('\n')));
    const QDir out(QDir::homePath() + QStringLiteral("/PDF"));
    QString printed;
    for (int wait = 0; wait < 300 && printed.isEmpty(); ++wait) {
        QTest::qWait(100);
        for (const QFileInfo& file : out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (file.lastModified() >= started && file.size() > 0) {
                printed = file.filePath();
            }
        }
    }
    QVERIFY2(!printed.isEmpty(), "nothing came out of the CUPS PDF printer in 30 s");
    QTest::qWait(500); // the printer may still be writing it
    // The printer's PDF is made again by Ghostscript, its text no longer
    // readable as text: the page is looked at instead. A4, the landscape
    // sheet turned onto upright paper as printers do, so that the frame's
    // left edge, 18 mm from the sheet's (its margin and the band of its
    // labels), runs 18 mm above the paper's foot.
    const QString info = Read("pdfinfo", {printed});
    QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    Read("pdftoppm", {"-r", "101.6", "-gray", "-singlefile", printed, File("cups")});
    QFile::remove(printed);
    const QImage page(File("cups.pgm"));
    QVERIFY(!page.isNull());
    const bool turned = page.width() < page.height();
    const int along = turned ? page.width() : page.height();
    int inked = 0;
    for (int t = 100; t < along - 100; ++t) {
        for (int d = -3; d <= 3; ++d) {
            const QPoint at = turned ? QPoint(t, page.height() - 18 * 4 + d) : QPoint(18 * 4 + d, t);
            if (qGray(page.pixel(at)) < 128) {
                ++inked;
                break;
            }
        }
    }
    QVERIFY2(inked > (along - 200) * 9 / 10,
             qPrintable(QStringLiteral("%1 of %2").arg(inked).arg(along - 200)));
}

namespace {
const RegisterWindowTest<PrintTest> registered;
}

#include "PrintTest.moc"
