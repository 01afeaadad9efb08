// The drawing window's file commands: new, open, save, save as and the
// exports, and the question whether to save a changed drawing.
#include "app/gui/DrawingWindow.h"
#include "base/Message.h"

#include "app/gui/GuiText.h"
#include "base/FileOutput.h"
#include "base/NumberFormat.h"
#include "cad/drawing/DrawingJson.h"
#include "cad/output/DrawingOutput.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QUndoStack>
#include <filesystem>

#include <exception>

namespace quillane::gui {

// Joins the file menu to the drawings in the tabs and the files they come from. OpenFile makes one
// tab for each drawing in a file and gives them a common path and stamp; saving runs through
// SaveTab or SaveCurrentAs to WriteJson, which renews path, stamp and clean mark once the file is
// written. ConfirmOverwrite compares that stamp with the disk before a save goes over the tab's
// own file. Exports take their way through AskExportPath and ExportCurrent and leave this state as
// it was. Where one of the ask hooks is set, it answers in place of its dialog.
void DrawingWindow::BuildFileMenu(QMenu& file)
{
    file.addAction(QStringLiteral("新規(&N)"), QKeySequence::New, this, [this] { NewDrawing(); });
    file.addAction(QStringLiteral("開く(&O)..."), QKeySequence::Open, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("図面を開く"), QString(),
                                         QStringLiteral("図面 (*.json);;すべてのファイル (*)"));
        if (!path.isEmpty()) {
            OpenFile(path);
        }
    });
    BuildRecentMenu(*file.addMenu(QStringLiteral("最近使ったファイル(&R)")));
    file.addAction(QStringLiteral("参照図を開く(&M)..."), this, [this] { AskForMaps(); })
        ->setObjectName("openMaps");
    file.addAction(QStringLiteral("点の読み込み(&I)..."), this, [this] { AskPointsImport(); })
        ->setObjectName("importPoints");
    file.addSeparator();
    file.addAction(QStringLiteral("上書き保存(&S)"), QKeySequence::Save, this,
                   [this] { SaveCurrent(); });
    // Ctrl+Shift+S on every desktop (Qt's SaveAs has no key on some).
    file.addAction(QStringLiteral("名前を付けて保存(&A)..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, [this] {
        const QString path = AskSaveAsPath(PathOf(CurrentCanvas()));
        if (!path.isEmpty()) {
            SaveCurrentAs(path);
        }
    });
    file.addSeparator();
    // The export actions hold a copy of this lambda, since the local is gone by the time a menu
    // item is chosen. Formats that ask nothing beforehand use the default options.
    const auto exportAs = [this](const QString& title, const QString& filter, const QString& suffix,
                                 const cad::OutputOptions& options = {}) {
        if (CurrentCanvas() == nullptr) {
            return;
        }
        const QString path = AskExportPath(title, filter, suffix);
        if (!path.isEmpty()) {
            ExportCurrent(path, options);
        }
    };
    file.addAction(QStringLiteral("DXF 形式で書き出し(&D)..."), this, [this, exportAs] {
            // Checked here as well as in exportAs, because AskDxfOptions reads the unit from the
            // current canvas without testing it for null.
            if (CurrentCanvas() == nullptr) {
                return;
            }
            if (const auto options = AskDxfOptions()) {
                exportAs(QStringLiteral("DXF 形式で書き出し"), QStringLiteral("DXF (*.dxf)"),
                         ".dxf", *options);
            }
        })->setObjectName("exportDxf");
    file.addAction(QStringLiteral("SVG 形式で書き出し(&V)..."), this, [=] {
            exportAs(QStringLiteral("SVG 形式で書き出し"), QStringLiteral("SVG (*.svg)"), ".svg");
        })->setObjectName("exportSvg");
    file.addAction(QStringLiteral("PDF 形式で書き出し(&P)..."), this, [this, exportAs] {
            if (CurrentCanvas() == nullptr) {
                return;
            }
            // The drawing at its scale: on a sheet of paper, or on a page of
            // its own size.
            const QString own = QStringLiteral("図面の大きさ");
            // The drawing's own size stands first, so it is the entry the dialog preselects.
            QStringList papers{own};
            for (const char* name : {"A4", "A3", "A2", "A1", "A0"}) {
                papers << QStringLiteral("%1 縦").arg(QLatin1String(name))
                       << QStringLiteral("%1 横").arg(QLatin1String(name));
            }
            std::optional<QString> chosen;
            if (askPaper_) {
                chosen = askPaper_(papers);
            } else {
                bool ok = false;
                const QString item =
                    QInputDialog::getItem(this, QStringLiteral("PDF 形式で書き出し"),
                                          QStringLiteral("用紙:"), papers, 0, false, &ok);
                if (ok) {
                    chosen = item;
                }
            }
            // Besides a cancelled dialog this stops an answer that is not on the list, so the
            // parsing below meets only texts built above.
            if (!chosen || !papers.contains(*chosen)) {
                return;
            }
            cad::OutputOptions options;
            if (*chosen != own) {
                // The entries begin with a two-letter size: "A3 横" gives "A3" and, by its ending,
                // landscape. The own size entry has no such form and leaves options.page at its
                // defaults.
                options.page.paper = cad::ParsePaperSize(chosen->left(2).toStdString());
                options.page.orientation = chosen->endsWith(QStringLiteral("横"))
                                               ? cad::PaperOrientation::Landscape
                                               : cad::PaperOrientation::Portrait;
            }
            exportAs(QStringLiteral("PDF 形式で書き出し"), QStringLiteral("PDF (*.pdf)"), ".pdf", options);
        })->setObjectName("exportPdf");
    file.addAction(QStringLiteral("GIS レイヤーで書き出し(&G)..."), this, [=] {
            exportAs(QStringLiteral("GIS レイヤーで書き出し"),
                     QStringLiteral("GeoPackage (*.gpkg);;シェープファイル (*.shp);;GeoJSON (*.geojson)"),
                     ".gpkg");
        })->setObjectName("exportGis");
    file.addSeparator();
    BuildPrintActions(file);
    file.addSeparator();
    file.addAction(QStringLiteral("図面を閉じる(&C)"), QKeySequence::Close, this,
                   [this] { CloseTab(tabWidget_->currentIndex()); });
    file.addSeparator();
    // The program ends with its drawing window (each changed drawing asked
    // for first); the tool window goes with the tool.
    file.addAction(QStringLiteral("終了(&X)"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                   [this] { close(); })
        ->setObjectName("quit");
    file.addAction(QStringLiteral("ウィンドウを閉じる(&L)"), this, [this] { close(); });
}

// All drawings are read before the first tab is made, so a file that fails to load adds no tab.
// The result is false only for such a failure; a file that is already open counts as opened and
// its tab is brought to the front.
bool DrawingWindow::OpenFile(const QString& path)
{
    // A file open already is shown as it is, changes and all: read a second
    // time, both copies would be saved into it together.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const auto& tab : tabs_) {
        if (!tab->path.isEmpty() &&
            (tab->path == path ||
             (!canonical.isEmpty() && QFileInfo(tab->path).canonicalFilePath() == canonical))) {
            tabWidget_->setCurrentWidget(tab->canvas);
            ShowMessage(QStringLiteral("「%1」は既に開いています。").arg(QFileInfo(path).fileName()),
                        5000);
            return true;
        }
    }
    std::vector<std::shared_ptr<cad::BuiltinDocument>> documents;
    // What the file holds is no change to undo, and its drawings get their
    // tabs (with the file) once they are all read.
    loading_ = true;
    try {
        const std::string bytes = cad::ReadDrawingFile(path.toStdString());
        // The maps' paths are relative to the drawing file's folder.
        const auto folder = std::filesystem::path(path.toStdString()).parent_path();
        // A bare name such as plan.json has an empty parent path, and "." takes its place;
        // /work/plan.json gives /work. WriteJson makes the same choice, so both sides relate the
        // maps' paths to the same folder.
        documents = cad::LoadDrawingJson(host_, bytes, path.toStdString(),
                                         folder.empty() ? std::filesystem::path(".") : folder);
    } catch (const std::exception& e) {
        // The flag has to be cleared on this way out too, or the window would go on as if a file
        // were still loading.
        loading_ = false;
        Report(QString::fromStdString(JapaneseOf(e)));
        return false;
    }
    loading_ = false;
    const auto stamp = StampOf(path);
    DrawingCanvas* last = nullptr;
    for (const auto& document : documents) {
        last = AddTab(document, path);
        // The tab exists only once AddTab has run, so the stamp is put on afterwards. Drawings
        // from one file carry equal stamps, and ConfirmOverwrite can judge the file from whichever
        // of them is saved.
        TabOf(document.get())->stamp = stamp;
    }
    // Maps that are gone or cannot be read are named; the drawing opens.
    for (const auto& document : documents) {
        ReportMissingMaps(*document, path);
    }
    // Null when the file held no drawing: the tab shown then stays, and the file still counts as
    // opened. Otherwise the last drawing of the file is shown.
    if (last != nullptr) {
        tabWidget_->setCurrentWidget(last);
    }
    RefreshTitles();
    NoteRecentFile(path);
    return true;
}

// Writes the documents of the given tabs, in that order, into one file. The tabs change only after
// the write has succeeded; on failure they keep their old path and stamp and still count as
// changed.
bool DrawingWindow::WriteJson(const QString& path, const std::vector<Tab*>& tabs)
{
    std::vector<std::shared_ptr<cad::BuiltinDocument>> documents;
    for (const Tab* tab : tabs) {
        documents.push_back(tab->document);
    }
    try {
        const auto folder = std::filesystem::path(path.toStdString()).parent_path();
        WriteFileAtomically(
            path.toStdString(),
            cad::DrawingToJson(documents, folder.empty() ? std::filesystem::path(".") : folder));
    } catch (const std::exception& e) {
        Report(QString::fromStdString(JapaneseOf(e)));
        return false;
    }
    // Taken after the write, so that the window's own save is not mistaken later for a change made
    // by another program.
    const auto stamp = StampOf(path);
    for (Tab* tab : tabs) {
        tab->path = path;
        tab->stamp = stamp;
        // AskToSave goes by this mark: a drawing at its clean state is closed without a question.
        tab->undo->setClean();
    }
    RefreshTitles();
    NoteRecentFile(path);
    return true;
}

// Modification time and size stand for the contents, which are not read. A missing file has no
// stamp, which ConfirmOverwrite treats as nothing to be lost.
std::optional<DrawingWindow::FileStamp> DrawingWindow::StampOf(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        return std::nullopt;
    }
    return FileStamp{file.lastModified(), file.size()};
}

QString DrawingWindow::AskSaveAsPath(const QString& proposal)
{
    QString path = askSaveAs_
                       ? askSaveAs_()
                       : QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"),
                                                      proposal, QStringLiteral("図面 (*.json)"));
    // A name without a suffix gets one: "plan" becomes "plan.json", while "plan.txt" is kept as
    // typed. An empty path means cancelled and must stay empty, since callers test for that.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        path += ".json";
    }
    return path;
}

// True means the save may go on. The path is both input and output: when the user chooses another
// name it is replaced, so the caller must use it as it stands after the call.
bool DrawingWindow::ConfirmOverwrite(const Tab& tab, QString& path)
{
    // Only the file this window read or wrote last: what changed it since
    // (another program, another copy) would be lost without a word.
    if (path != tab.path || !tab.stamp) {
        return true;
    }
    const auto now = StampOf(path);
    if (!now || *now == *tab.stamp) {
        return true;
    }
    // Starts as Cancel, so that leaving the box without choosing one of the other two buttons
    // writes nothing.
    ChangedOnDiskAnswer answer = ChangedOnDiskAnswer::Cancel;
    if (askChanged_) {
        answer = askChanged_(path);
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillane"),
                        QStringLiteral("「%1」は開いた後(または保存した後)に他で変更されています。"
                                       "上書きすると、その変更は失われます。")
                            .arg(QFileInfo(path).fileName()),
                        QMessageBox::NoButton, this);
        QPushButton* overwrite =
            box.addButton(QStringLiteral("上書き"), QMessageBox::DestructiveRole);
        QPushButton* saveAs = box.addButton(QStringLiteral("別名で保存"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QStringLiteral("キャンセル"), QMessageBox::RejectRole);
        // Enter takes the choice that keeps the other program's changes.
        box.setDefaultButton(saveAs);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == overwrite) {
            answer = ChangedOnDiskAnswer::Overwrite;
        } else if (box.clickedButton() == saveAs) {
            answer = ChangedOnDiskAnswer::SaveAs;
        }
    }
    switch (answer) {
    case ChangedOnDiskAnswer::Overwrite:
        return true;
    case ChangedOnDiskAnswer::SaveAs:
        path = AskSaveAsPath();
        return !path.isEmpty();
    case ChangedOnDiskAnswer::Cancel:
        break;
    }
    return false;
}

// The path is taken by value because the questions below may replace it. ConfirmOverwrite has to
// come before the comparison with tab.path: its answer can turn a plain save into one under
// another name, which writes this drawing alone. With A and B opened from plan.json, saving A
// writes both, but saving A as other.json writes only A.
bool DrawingWindow::SaveTab(Tab& tab, QString path)
{
    if (path.isEmpty()) {
        path = AskSaveAsPath();
        if (path.isEmpty()) {
            return false;
        }
    }
    if (!ConfirmOverwrite(tab, path)) {
        return false;
    }
    if (path != tab.path && !tab.path.isEmpty()) {
        // Under another name the drawing leaves its old file's company.
        return WriteJson(path, {&tab});
    }
    // A file holds every drawing that was opened from it: saving one of them
    // writes them all, so none is lost from the file.
    std::vector<Tab*> together;
    for (const auto& other : tabs_) {
        // The first test takes in a drawing that has no path yet. If that drawing is saved onto a
        // file open in other tabs, the second test adds their drawings, so it joins them in the
        // file.
        if (other.get() == &tab || (!other->path.isEmpty() && other->path == path)) {
            together.push_back(other.get());
        }
    }
    return WriteJson(path, together);
}

bool DrawingWindow::SaveCurrent()
{
    Tab* tab = CurrentTab();
    // An empty path, that of a drawing not saved before, makes SaveTab ask for a name.
    return tab != nullptr && SaveTab(*tab, tab->path);
}

bool DrawingWindow::SaveCurrentAs(const QString& path)
{
    Tab* tab = CurrentTab();
    if (tab == nullptr || path.isEmpty()) {
        return false;
    }
    // A drawing saved over a map beneath it (a GeoJSON map named .json) or
    // over a definition file would lose what it is drawn from.
    if (const auto clash = InputsOf(*tab, false).ClashOf(path.toStdString())) {
        Report(Utf8Text(clash->JapaneseText()));
        return false;
    }
    // Saved under a new name, the drawing leaves its old file's company.
    if (path != tab->path) {
        return WriteJson(path, {tab});
    }
    // The same path is an ordinary save: it needs the check for outside changes and the other
    // drawings of the file.
    return SaveTab(*tab, path);
}

bool DrawingWindow::ExportCurrent(const QString& path, const cad::OutputOptions& options)
{
    const Tab* tab = CurrentTab();
    if (tab == nullptr) {
        return false;
    }
    // Exports are of the one drawing shown; the formats that hold every
    // drawing are for saving.
    const std::string file = path.toStdString();
    // The path's suffix decides the format, not the menu item: a name ending in .svg typed in the
    // PDF dialog is written as SVG.
    const auto format = cad::FormatOfPath(file);
    if (!format || cad::FormatInfo(*format).HoldsEveryDrawing()) {
        Report(QStringLiteral("%1: 書き出せるのは %2 です。")
                   .arg(path, Utf8Text(cad::FormatExtensions(" と ", " と ", true))));
        return false;
    }
    // Here the drawing's own file counts as an input too, so an export cannot replace it.
    if (const auto clash = InputsOf(*tab, true).ClashOf(file)) {
        Report(Utf8Text(clash->JapaneseText()));
        return false;
    }
    try {
        cad::WriteDrawingsFile(*format, {tab->document}, file, options);
    } catch (const maps::MapError& e) {
        Report(Utf8Text(e.JapaneseText()));
        return false;
    } catch (const std::exception& e) {
        Report(QString::fromStdString(JapaneseOf(e)));
        return false;
    }
    ShowMessage(QStringLiteral("%1 に書き出しました。").arg(QFileInfo(path).fileName()), 5000);
    return true;
}

// Proposes a name beside the drawing's file, or the bare document name when it has none. For
// /work/plan.json and ".pdf" that is /work/plan.pdf; if a map beneath the drawing is that very
// file, /work/plan-2.pdf follows, then -3, up to -999. Only clashes with inputs are avoided here,
// not other existing files.
QString DrawingWindow::ExportSuggestion(const QString& suffix) const
{
    const Tab* tab = CurrentTab();
    if (tab == nullptr) {
        return {};
    }
    const QFileInfo file(tab->path);
    const QString stem = tab->path.isEmpty() ? Utf8Text(tab->document->Name())
                                             : file.dir().filePath(file.completeBaseName());
    const cad::RunInputs inputs = InputsOf(*tab, true);
    QString suggestion = stem + suffix;
    for (int number = 2; inputs.Clashes(suggestion.toStdString()) && number < 1000; ++number) {
        suggestion = QStringLiteral("%1-%2%3").arg(stem).arg(number).arg(suffix);
    }
    return suggestion;
}

// Collects the files the drawing depends on, which SaveCurrentAs and ExportCurrent refuse to write
// over.
cad::RunInputs DrawingWindow::InputsOf(const Tab& tab, bool withDrawing) const
{
    cad::RunInputs inputs;
    for (const std::string& file : programInputs_) {
        inputs.Add(cad::InputRole::Definitions, file);
    }
    inputs.AddReferenceMaps(*tab.document);
    if (withDrawing) {
        inputs.Add(cad::InputRole::Drawing, tab.path.toStdString());
    }
    return inputs;
}

QString DrawingWindow::AskExportPath(const QString& title, const QString& filter,
                                    const QString& suffix)
{
    const QString suggestion = ExportSuggestion(suffix);
    const QString path = askExportPath_
                             ? askExportPath_(title, suggestion, filter)
                             : QFileDialog::getSaveFileName(this, title, suggestion, filter);
    if (path.isEmpty()) {
        return {};
    }
    // A typed suffix is kept, even one of another format; ExportCurrent judges it.
    return QFileInfo(path).suffix().isEmpty() ? path + suffix : path;
}

// Needs a current canvas; the menu action checks for one first. No value means cancelled, whereas
// options with an empty dxfUnit mean the drawing's unit is kept.
std::optional<cad::OutputOptions> DrawingWindow::AskDxfOptions()
{
    // The drawing's own unit first; a drawing in metres also in millimetres
    // (every coordinate times 1000), for a CAD that reads DXF so.
    const cad::DrawingUnit own = CurrentCanvas()->Document()->Units();
    // Runs parallel to items: entry n of one belongs to entry n of the other, so both must grow
    // together.
    std::vector<std::optional<cad::DrawingUnit>> units{std::nullopt};
    QStringList items{QStringLiteral("図面の単位のまま: %1").arg(UnitText(own))};
    for (const cad::DrawingUnit unit : {cad::DrawingUnit::Millimetre, cad::DrawingUnit::Metre}) {
        if (unit != own) {
            units.emplace_back(unit);
            // The factor is own unit over target unit: from metres to millimetres 1000 / 1 = 1000,
            // the other way 1 / 1000 = 0.001.
            items << QStringLiteral("%1 (座標を %2 倍)")
                         .arg(UnitText(unit),
                              Utf8Text(FormatNumber(cad::MillimetresPerUnit(own) /
                                                    cad::MillimetresPerUnit(unit))));
        }
    }
    std::optional<QString> chosen;
    if (askDxfUnit_) {
        chosen = askDxfUnit_(items);
    } else {
        bool ok = false;
        const QString item =
            QInputDialog::getItem(this, QStringLiteral("DXF 形式で書き出し"),
                                  QStringLiteral("座標の単位:"), items, 0, false, &ok);
        if (ok) {
            chosen = item;
        }
    }
    // The test for contents also guards the lookup below, where indexOf would give -1 for an
    // unknown text and the cast would make it a huge index.
    if (!chosen || !items.contains(*chosen)) {
        return std::nullopt;
    }
    cad::OutputOptions options;
    options.dxfUnit = units[static_cast<std::size_t>(items.indexOf(*chosen))];
    return options;
}

bool DrawingWindow::NewDrawing()
{
    DrawingSetup proposal;
    // Only proposes the next number; the counter moves in the overload below, so a cancelled
    // dialog uses none up. After two new drawings the proposal is 新規図面3.
    proposal.name = QStringLiteral("新規図面%1").arg(newDrawings_ + 1);
    proposal.scale = lastScale_;
    proposal.unit = lastUnit_;
    const auto setup = AskSetup(DrawingSetupDialog::Purpose::NewDrawing, proposal);
    if (!setup) {
        return false;
    }
    NewDrawing(*setup);
    return true;
}

void DrawingWindow::NewDrawing(const DrawingSetup& setup)
{
    // Counted before the name is made, so an unnamed drawing gets the number the dialog would have
    // proposed. Drawings with a name of their own count too.
    ++newDrawings_;
    const QString name =
        setup.name.isEmpty() ? QStringLiteral("新規図面%1").arg(newDrawings_) : setup.name;
    const auto document = host_.AddDocument(name.toStdString(), setup.scale.numerator,
                                            setup.scale.denominator, setup.unit);
    // Kept as the proposal for the next new drawing, and used when dropped maps need a drawing to
    // lie beneath.
    lastScale_ = setup.scale;
    lastUnit_ = setup.unit;
    tabWidget_->setCurrentWidget(AddTab(document, QString()));
}

// True means the drawing may be let go: it was unchanged, has been saved, or its changes are
// discarded. Cancel gives false, and so does a save that fails or is itself cancelled, so the
// changes stay in the tab.
bool DrawingWindow::AskToSave(Tab& tab)
{
    if (tab.undo->isClean()) {
        return true;
    }
    // The user sees the drawing that the question is about.
    tabWidget_->setCurrentWidget(tab.canvas);
    const QString name = DisplayName(tab);
    const QMessageBox::StandardButton answer =
        askSave_
            ? askSave_(name)
            : QMessageBox::question(this, QStringLiteral("Quillane"),
                                    QStringLiteral("「%1」の変更を保存しますか?").arg(name),
                                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                    QMessageBox::Save);
    if (answer == QMessageBox::Save) {
        // This can also write the other drawings opened from the same file, which are then clean
        // and raise no question of their own.
        return SaveTab(tab, tab.path);
    }
    return answer == QMessageBox::Discard;
}

} // namespace quillane::gui
