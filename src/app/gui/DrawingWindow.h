// The built-in host's drawing window: one tab per open drawing, the prompt
// line and undo of added legend lines. Its file commands are in
// FileCommands.cpp, the snapping bar in SnapBar, the canvas in DrawingCanvas.
#pragma once

#include "app/gui/CoordinateBox.h"
#include "app/gui/DrawingCanvas.h"
#include "app/gui/DrawingSetupDialog.h"
#include "app/gui/PointsImportDialog.h"
#include "app/gui/SnapBar.h"
#include "cad/model/BuiltinHost.h"
#include "cad/output/DrawingOutput.h"
#include "cad/output/RunInputs.h"
#include "cad/model/LegendEditor.h"
#include "maps/MapError.h"
#include "sheet/SheetLayout.h"
#include "tool/ProgramFiles.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QDockWidget;
class QTableWidget;
class QPrinter;
class QLabel;
class QMenu;
class QTabWidget;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileSystemWatcher;
class QTimer;
class QUndoCommand;
class QUndoGroup;
class QUndoStack;
class QUrl;

namespace quillane::cad {
class ReferenceMaps;
}

namespace quillane::gui {

class LayersPanel;

// The grid a drawing gets unless the user gives another: `paperMillimetres`
// of paper (one unless the user kept another) at the drawing's scale.
double DefaultGridSpacing(const cad::BuiltinDocument& document, double paperMillimetres = 1.0);
// The grid spacing of a drawing: its own, or the default of its scale.
double GridSpacingOf(const cad::BuiltinDocument& document, double paperMillimetres = 1.0);

class DrawingWindow final : public QMainWindow, public cad::HostObserver {
    Q_OBJECT

public:
    explicit DrawingWindow(cad::BuiltinHost& host, QWidget* parent = nullptr);
    ~DrawingWindow() override;

    // The file that the first drawing without a file is saved to (the
    // drawing named on the command line that does not exist yet).
    void SetPendingPath(const QString& path) { pendingPath_ = path; }

    // Opens every drawing of a JSON file in tabs of its own; false (with the
    // reason reported) when the file cannot be read.
    bool OpenFile(const QString& path);
    // Saves the current drawing, and every other drawing of the same file,
    // to that file; asks for a name when it has none. False when not saved.
    bool SaveCurrent();
    bool SaveCurrentAs(const QString& path);
    // Writes the current drawing in the format of the extension of `path`
    // (DXF, SVG, PDF on the page of `options`, GIS layers).
    bool ExportCurrent(const QString& path, const cad::OutputOptions& options = {});
    // Where an export of the current drawing is offered: its file's folder
    // and name with `suffix`, or the drawing's name; a name that is one of
    // the drawing's inputs (a map beneath it saved beside it under that
    // name) gets a number, "名前-2.dxf".
    QString ExportSuggestion(const QString& suffix) const;
    // The files the program reads besides drawings and maps (the definition
    // files), which no export or save may replace.
    void SetProgramInputs(std::vector<std::string> files) { programInputs_ = std::move(files); }
    // Asks for the new drawing's name and scale, then opens it; false when
    // the user cancels.
    bool NewDrawing();
    void NewDrawing(const DrawingSetup& setup);
    // Changes the current drawing's scale, one step to undo; a grid the user
    // did not choose follows the scale. False without a drawing.
    bool ChangeScale(const DrawingScale& scale);
    // Changes the current drawing's unit, one step to undo; its coordinates
    // stay as they are. False without a drawing or when its scale cannot be
    // used in that unit.
    bool ChangeUnits(cad::DrawingUnit unit);
    // Asks for the current drawing's new scale.
    void AskScaleChange();
    // The grid spacing kept in the current drawing; SetGridSpacing changes
    // it, a step to undo (steps in a row merge into one).
    double GridSpacing() const;
    void SetGridSpacing(double spacing);
    // The settings the window keeps between runs (an INI file): the grid
    // last chosen, as paper millimetres, which drawings without a grid of
    // their own then get at their scale. A drawing's own grid comes first.
    void UseKeptSettings(const QString& path);
    double KeptGridPaperMillimetres() const { return gridPaperMillimetres_; }
    // The status bar's scale and unit of the current drawing ("縮尺 1:500
    // mm").
    QString ScaleShown() const;

    // Puts the map file beneath the current drawing, a step to undo; the
    // reason when it cannot (the drawing unchanged).
    std::optional<maps::MapError> AddMap(const QString& path);
    // Adds each map, all that can be read as one step to undo, reporting
    // those that cannot be added in one message; false when any could not.
    bool AddMaps(const QStringList& paths);
    // Moves reference map `from` of the current drawing to position `to` of
    // the drawing order (0 at the bottom), one step to undo; false when
    // either does not exist.
    bool MoveMap(std::size_t from, std::size_t to);
    // Takes reference map `map` away from the current drawing, one step to
    // undo (which puts it back as it was); false when it does not exist.
    bool RemoveMap(std::size_t map);
    // Files dropped on the window: drawings (their JSON) are opened as
    // ファイル → 開く opens them, every other file is added to the drawing
    // shown as a reference map (all of them one step to undo).
    void OpenDroppedFiles(const QStringList& paths);
    // Adds maps beneath the drawing shown, or beneath a new drawing when
    // none is open (all of them one step to undo).
    void AddMapsToShownDrawing(const QStringList& maps);
    // Whether a dropped file is a drawing of this program rather than a map
    // (a GeoJSON file may be named .json too).
    static bool IsDrawingFile(const QString& path);
    // Asks for map files and adds them.
    void AskForMaps();
    // The layers panel (a dock).
    LayersPanel& Layers() const;
    // Shows or hides a layer of the current drawing on screen and for
    // snapping; the drawing is saved and exported whole either way.
    void ShowDrawingLayer(std::int32_t number, bool shown);
    // The opacity (0..1) of a raster map of the current drawing, a step to
    // undo; false when there is no such map or the value is outside 0..1.
    bool SetMapOpacity(std::size_t map, double opacity);
    // The attribute of a layer of a vector map of the current drawing that
    // gives the legend kind of a feature picked whole (Ctrl+click); empty
    // for none. A step to undo; false when there is no such map or layer.
    bool SetMapLayerKindField(std::size_t map, const QString& layer, const QString& field);
    // The table of codes (a CSV file `code,kind`, as `draw --kind-map`
    // reads it) that turns that attribute's values into kinds; empty for
    // none. A table that cannot be read, or names a kind not in the list,
    // is refused (reported, false). A step to undo.
    bool SetMapLayerKindMap(std::size_t map, const QString& layer, const QString& kindMap);
    // The side of an area picked whole that its legend goes on, as
    // `draw --side` (inside by default). A step to undo.
    bool SetMapLayerOutside(std::size_t map, const QString& layer, bool outside);
    // Asks for the side (the layers panel's menu of a map layer).
    void AskForSide(std::size_t map, const QString& layer);
    // Asks for that table (after the attribute).
    void AskForKindMap(std::size_t map, const QString& layer);
    // The colour and width on screen of a layer of a vector map of the
    // current drawing, or of one of its drawing layers (the legend's): a
    // step to undo, kept in the drawing; an empty look gives back the
    // layer's own. False when there is no such map or layer, or the look
    // is no colour and width (LayerLookCommands.cpp).
    bool SetMapLayerLook(std::size_t map, const QString& layer, const cad::LayerLook& look);
    bool SetDrawingLayerLook(std::int32_t number, const cad::LayerLook& look);
    // Asks for a layer's colour and width (the layers panel's menu); `map`
    // none for a drawing layer `number`.
    void AskForLayerLook(std::optional<std::size_t> map, const QString& layer,
                         std::int32_t number);
    // Asks for that attribute among the layer's fields (the layers panel's
    // menu of a map layer).
    void AskForKindField(std::size_t map, const QString& layer);
    // The status bar's measurement of the current drawing ("距離 1000.00 m
    // （図上 40.00 mm）"), empty while none goes on (MeasureCommands.cpp).
    QString MeasureShown() const;
    // The coordinate box (a point typed while picking).
    CoordinateBox& Coordinates() const { return *coordinates_; }
    // Takes a typed point as a click in the current drawing (TypedPoints.cpp);
    // false, with a passing note saying why, when the text is no point.
    bool TakeTypedPoint(const QString& text);
    // The last point of the pick, as the tool took it (snapped); none
    // before the first. Relative typed points count from it.
    using LastPicked = std::function<std::optional<host::HostPoint>()>;
    void SetLastPicked(LastPicked source) { lastPicked_ = std::move(source); }
    // How the current drawing's users write X and Y.
    cad::AxisOrder AxisOrderShown() const;
    // The status bar's reference system of the current drawing
    // ("座標系 EPSG:6677"), empty while it has none.
    QString CrsShown() const;

    // Adds tabs for the host's drawings that have none yet.
    void SyncTabs();

    int TabCount() const;
    DrawingCanvas* CurrentCanvas() const;
    DrawingCanvas* CanvasOf(const cad::BuiltinDocument& document) const;
    QString PathOf(const DrawingCanvas* canvas) const;
    bool IsModified(const DrawingCanvas* canvas) const;
    QUndoGroup& UndoGroup() const { return *undoGroup_; }
    QString PromptText() const;
    // The prompt line stays visible while a passing message shows beside it.
    bool PromptShown() const;
    QString StatusMessage() const;
    // A passing note beside the prompt line, gone after `milliseconds`.
    void ShowMessage(const QString& message, int milliseconds);
    // The last failure reported to the user.
    const QString& LastFailure() const { return lastFailure_; }
    void SetSnapping(cad::SnapMode mode, double grid);
    // Closes a tab, asking to save it first; false when it stays open.
    bool CloseTab(int index);

    // How the window asks whether to save a changed drawing before it goes
    // (tests answer without a dialog).
    using SaveQuestion = std::function<QMessageBox::StandardButton(const QString& name)>;
    void SetSaveQuestion(SaveQuestion question) { askSave_ = std::move(question); }
    // The legend line that the pick would make, made by the tool; the
    // window shows it faintly while the user picks. `maxPrimitives` bounds
    // what the window takes the time to make.
    struct LegendPreview {
        std::shared_ptr<const host::HostPrimitive> legend;
        bool tooLarge = false;
    };
    using PreviewSource = std::function<LegendPreview(std::int64_t maxPrimitives)>;
    void SetPreviewSource(PreviewSource source) { previewSource_ = std::move(source); }
    // The preview is made afresh at every move while it takes no longer
    // than this; a slower one is made once the pointer rests.
    static constexpr int kPreviewBudgetMilliseconds = 16;
    void SetPreviewBudget(int milliseconds) { previewBudget_ = milliseconds; }
    static constexpr std::int64_t kMaxPreviewPrimitives = 200'000;
    // Whether the preview is shown (表示 → 凡例のプレビュー).
    bool PreviewEnabled() const;
    void SetPreviewEnabled(bool enabled);
    // Made again from the tool's pick (after a change in the tool window).
    void RefreshPreview();

    // How an undo entry names what the tool added, from the operation the
    // tool gave (the window's caption unless told otherwise).
    using OperationNaming = std::function<QString(const std::string& operation)>;
    void SetOperationNaming(OperationNaming naming) { naming_ = std::move(naming); }

    // ファイル → 点の読み込み (PointsImport.cpp): reads a points file as
    // `quillane draw --points` does (with --swap-xy when `swapXY`) and
    // draws one legend line through its points, each taken as a click
    // where it lies (no snapping), then Enter: the kind, curve type and
    // magnification of the tool window, one step to undo. A pick not yet
    // started is started (開始); one with points picked is left alone and
    // the import refused. False, with the reason reported in Japanese
    // (naming the file and line), when no line was drawn.
    bool ImportPoints(const PointsImport& import);
    // What the dialog proposes: the file last read, and X Y swapped where
    // the drawing's reference system is a plane rectangular one (a survey
    // list's X is the northing there).
    PointsImport PointsImportProposal() const;
    // Asks for the file (PointsImportDialog), then imports it.
    void AskPointsImport();
    // The tool window's part in an import: the legend it draws, in words,
    // and pressing 開始 (false when no pick could start).
    struct PickStarter {
        std::function<QString()> describe;
        std::function<bool()> start;
    };
    void SetPickStarter(PickStarter starter) { pickStarter_ = std::move(starter); }
    // How the import asks (tests fill the dialog): true to read the file.
    using PointsImportQuestion = std::function<bool(PointsImportDialog& dialog)>;
    void SetPointsImportQuestion(PointsImportQuestion question)
    {
        askPointsImport_ = std::move(question);
    }

    // True while points of a line are picked.
    bool PickGoingOn() const { return !marks_.empty(); }
    // A key of the pick from any of the program's windows, taken by the
    // drawing of the pick (see DrawingCanvas::ToolKey).
    void ToolKey(int code);
    // Ctrl+Z: during a pick one point back, else the last change undone.
    void Undo();

    // How the window asks what to do when the file a drawing is saved to
    // was changed on disk since it was opened or saved (by another program
    // or another copy): overwrite it, save under another name, or cancel.
    enum class ChangedOnDiskAnswer { Overwrite, SaveAs, Cancel };
    using ChangedOnDiskQuestion = std::function<ChangedOnDiskAnswer(const QString& path)>;
    void SetChangedOnDiskQuestion(ChangedOnDiskQuestion question)
    {
        askChanged_ = std::move(question);
    }
    // How the window asks for a file name to save to (empty: cancelled).
    using SaveAsQuestion = std::function<QString()>;
    void SetSaveAsQuestion(SaveAsQuestion question) { askSaveAs_ = std::move(question); }

    // How the window asks for the file an export is written to (empty:
    // cancelled); tests answer without a dialog.
    using ExportPathQuestion = std::function<QString(const QString& title,
                                                     const QString& suggestion,
                                                     const QString& filter)>;
    void SetExportPathQuestion(ExportPathQuestion question)
    {
        askExportPath_ = std::move(question);
    }
    // How ファイル → PDF 形式で書き出し asks for the paper: one of `papers` (the first
    // is the drawing's own size), none when cancelled.
    using PaperQuestion = std::function<std::optional<QString>(const QStringList& papers)>;
    void SetPaperQuestion(PaperQuestion question) { askPaper_ = std::move(question); }
    // How ファイル → DXF 形式で書き出し asks for the unit of the file's
    // coordinates: one of `units` (the first is the drawing's own), none
    // when cancelled.
    using DxfUnitQuestion = std::function<std::optional<QString>(const QStringList& units)>;
    void SetDxfUnitQuestion(DxfUnitQuestion question) { askDxfUnit_ = std::move(question); }

    // What the printing commands ask for: the paper ("A4".."A0"), its
    // orientation (0 the way the area fits, 1 portrait, 2 landscape), the
    // title and the scale ("1:5000"); none when cancelled (tests answer
    // without a dialog).
    struct PrintSettings {
        QString paper = QStringLiteral("A3");
        int orientation = 0;
        QString title;
        QString scale;
    };
    using PrintQuestion = std::function<std::optional<PrintSettings>(const PrintSettings& proposal)>;
    void SetPrintQuestion(PrintQuestion question) { askPrint_ = std::move(question); }
    // How ファイル → 印刷 asks for the printer: false when cancelled (tests
    // set a PDF file as the printer's output instead of the print dialog).
    using PrinterQuestion = std::function<bool(QPrinter& printer)>;
    void SetPrinterQuestion(PrinterQuestion question) { askPrinter_ = std::move(question); }
    // The definitions, for the samples of the sheet's legend table, and
    // where the sheet template is looked for.
    void SetProgramFiles(tool::ProgramFiles files) { programFiles_ = std::move(files); }

    // Whether the window took its size and place from the last run.
    bool HasKeptGeometry() const { return keptGeometry_; }
    // The drawings last opened or saved (RecentFiles.cpp), newest first.
    const QStringList& RecentFiles() const { return recent_; }
    static constexpr int kRecentFiles = 8;
    // Opens the Japanese guide in the system's viewer (ヘルプ → ガイド, F1);
    // false, with the folders looked in reported, when it is not there.
    bool OpenGuide();
    // How the guide is opened (tests take the address without a viewer).
    using UrlOpener = std::function<bool(const QUrl& url)>;
    void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }
    // Where the guide's first page (index.html) is looked for, in order, by
    // a program whose executable lies in `programFolder`.
    static QStringList GuideCandidates(const QString& programFolder);
    // The pages looked for in place of GuideCandidates() (tests).
    void SetGuidePages(QStringList pages) { guidePages_ = std::move(pages); }
    // "Quillane 0.1.0": the version the program was built as.
    static QString VersionText();
    // How failures reach the user (tests collect them).
    using FailureReport = std::function<void(const QString& message)>;
    void SetFailureReport(FailureReport report) { report_ = std::move(report); }
    // Tells the user of a failure (a message box unless tests collect it).
    void Report(const QString& message);
    // How the window asks for a drawing's setup: none when cancelled (tests
    // answer without a dialog).
    using SetupQuestion = std::function<std::optional<DrawingSetup>(
        DrawingSetupDialog::Purpose purpose, const DrawingSetup& proposal)>;
    void SetSetupQuestion(SetupQuestion question) { askSetup_ = std::move(question); }

    // Legend lines already drawn, edited while the legend tool is not
    // running (LegendCommands.cpp). `redraw` draws a line again from its
    // changed source (the tool window's path); `kinds` lists the kinds.
    using KindList = std::function<std::vector<std::string>()>;
    void SetLegendRedraw(cad::LegendEditor::Redraw redraw, KindList kinds);
    // Watches the definition files: a change while a drawing is open offers
    // 凡例を描き直す (through the question below).
    void WatchDefinitions(const QStringList& paths);
    // The selection of the current drawing (positions in its primitives).
    std::vector<std::int32_t> SelectedLegends() const;
    void SelectLegendAt(double x, double y, double tolerance, bool add);
    void SelectLegendBox(double x1, double y1, double x2, double y2, bool add);
    void ClearLegendSelection();
    // Each a step to undo; false when nothing changed (a reason reported).
    bool DeleteSelectedLegends();
    struct LegendChange {
        std::optional<std::string> kind;
        std::optional<std::int32_t> curve;
        std::optional<std::int32_t> mag;
    };
    bool ChangeSelectedLegends(const LegendChange& change);
    bool MoveLegendPick(std::int32_t pick, double x, double y);
    bool InsertLegendPick(double x, double y);
    bool RemoveLegendPick(std::int32_t pick);
    // Every legend line of the current drawing drawn again from its source
    // (definitions changed on disk), one step.
    bool RedrawLegends();
    // Shows the selection's kind, curve type and magnification, and changes
    // them as the user chooses.
    void AskLegendProperties();
    // How the properties are asked (tests answer without a dialog): the
    // change, none when cancelled. `notes` tells why some cannot be edited.
    using PropertiesQuestion = std::function<std::optional<LegendChange>(
        const host::LegendSource& shown, const std::vector<std::string>& kinds,
        const QString& notes)>;
    void SetPropertiesQuestion(PropertiesQuestion question)
    {
        askProperties_ = std::move(question);
    }
    // How a change of scale asks whether the legends follow (default yes),
    // and how a change of the definitions offers to redraw.
    using YesNoQuestion = std::function<bool(const QString& text)>;
    void SetRedrawQuestion(YesNoQuestion question) { askRedraw_ = std::move(question); }
    void SetDefinitionsChangedQuestion(YesNoQuestion question)
    {
        askDefinitionsChanged_ = std::move(question);
    }

    // cad::HostObserver
    void StartTool() override;
    void EndTool() override;
    void SetPrompt(std::string_view text) override;
    void InitView(const cad::BuiltinDocument& document) override;
    void ClearMarks() override;
    void RemoveLastMark() override;
    void AddMark(const host::HostPoint& position) override;
    void ShowRubber(const host::HostPrimitive& shape) override;
    void PrimitiveAdded(const cad::BuiltinDocument& document, const std::string& operation,
                        const host::HostPrimitive& primitive) override;

signals:
    // The tool started: the window is shown with the tool's drawing.
    void toolStarted();
    // The user asks for the legend tool (ツール → 保安林凡例).
    void legendToolRequested();
    // The window has closed.
    void windowClosed();
    // A drawing's reference maps changed (added, removed, shown, hidden).
    void mapsChanged();
    // A feature picked whole asks for the legend kind its attribute names:
    // `taken` is set when the tool window has that kind and selected it.
    // With a table of codes the value is looked up in it first; a table
    // that cannot be read sets `problem`.
    void featureKindWanted(const QString& value, const QString& kindMap, bool* taken,
                           QString* problem);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // When a file was last read or written by this window, and its size.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        friend bool operator==(const FileStamp&, const FileStamp&) = default;
    };
    static std::optional<FileStamp> StampOf(const QString& path);
    // One open drawing: its tab, its file and its undo history.
    struct Tab {
        std::shared_ptr<cad::BuiltinDocument> document;
        QString path;
        // The file as this window last left it; none for a new file.
        std::optional<FileStamp> stamp;
        QUndoStack* undo = nullptr;
        DrawingCanvas* canvas = nullptr;
        // Selecting and editing its legend lines; made when first needed.
        std::unique_ptr<cad::LegendEditor> legends;
    };
    class LegendEditStep;
    cad::LegendEditor* LegendsOf(Tab& tab);
    // Runs `edit` on the tab's legends and pushes it as one step when it
    // changed the drawing; reports the reasons of what it left.
    bool PushLegendEdit(
        Tab& tab, const QString& text,
        const std::function<std::vector<cad::LegendEditor::Outcome>(cad::LegendEditor&)>& edit);
    void ConnectLegendEditing(DrawingCanvas& canvas);
    void ShowLegendSelection(Tab& tab);
    // A step that draws every legend of the tab again, for a macro (the
    // scale change).
    QUndoCommand* RedrawStep(Tab& tab, QUndoCommand* parent);
    void DefinitionsChanged();
    class AddedPrimitive;
    class ScaleChange;
    class UnitChange;
    class AddedMap;
    class MapSetting;
    class RemovedMap;
    class GridChange;

    void BuildMenus();
    void BuildFileMenu(QMenu& file);
    // PrintCommands.cpp: the sheet laid out for the current drawing, and
    // the printer's pages painted.
    struct PreparedSheet {
        sheet::SheetRequest request;
        std::vector<sheet::SheetPage> pages;
    };
    void BuildPrintActions(QMenu& file);
    std::optional<PreparedSheet> PrepareSheet(const QString& caption);
    std::string SheetTemplatePath() const;
    void SetUpPrinter(QPrinter& printer, const PreparedSheet& sheet) const;
    void PaintSheets(QPrinter& printer, const PreparedSheet& sheet);
    DrawingCanvas* AddTab(std::shared_ptr<cad::BuiltinDocument> document, const QString& path);
    Tab* TabOf(const cad::BuiltinDocument* document) const;
    Tab* TabOf(const DrawingCanvas* canvas) const;
    Tab* CurrentTab() const;
    // Layer `layer` of vector map `map` of the current drawing; none when
    // there is no such map or layer (FeatureKindCommands.cpp).
    const cad::ReferenceMapLayer* CurrentMapLayer(std::size_t map, const QString& layer) const;
    bool WriteJson(const QString& path, const std::vector<Tab*>& tabs);
    bool SaveTab(Tab& tab, QString path);
    // The file dialog's start is `proposal` (empty: the working folder).
    QString AskSaveAsPath(const QString& proposal = {});
    // False when the user cancels saving over a file changed on disk; a
    // new `path` when they chose another name.
    bool ConfirmOverwrite(const Tab& tab, QString& path);
    bool AskToSave(Tab& tab);
    void RefreshTitles();
    void RefreshScale();
    // Shows the tab's grid on its canvas and in the snapping bar.
    void ShowGrid(Tab& tab);
    double GridOf(const cad::BuiltinDocument& document) const
    {
        return GridSpacingOf(document, gridPaperMillimetres_);
    }
    // Shows what changed in a drawing besides its primitives.
    void DrawingChanged(const cad::BuiltinDocument& document);
    // Asks the scale of a drawing that took metres from a map; the change
    // (if any) becomes a child of the maps' `step`.
    void AskMapScale(Tab& tab, QUndoCommand& step);
    // The ヘルプ menu (HelpMenu.cpp): the guide (F1) and the version.
    void BuildHelpMenu(QMenu& help);
    // The window's size, panels and snapping as kept between runs
    // (KeptWindow.cpp): read with the kept settings, written as the window
    // closes (snapping as it changes).
    void RestoreKeptWindow();
    void KeepWindow() const;
    void KeepSnapping() const;
    void ReadRecentFiles();
    void NoteRecentFile(const QString& path);
    void BuildRecentMenu(QMenu& menu);
    // The edit menu's 単位 entries.
    void BuildUnitMenu(QMenu& menu);
    void MapsChanged(const cad::BuiltinDocument& document);
    // Reads the map at `path` and puts it on top of the tab's maps, with a
    // step to undo it as a child of `step`; the reason when it cannot.
    std::optional<maps::MapError> AddMapTo(Tab& tab, const QString& path, QUndoCommand& step);
    // Adds the maps that can be read as one step; the problems of the others.
    std::vector<maps::MapError> AddMapsAsOneStep(const QStringList& paths);
    // Asks for a file to export to, with `suffix` when it is given none.
    QString AskExportPath(const QString& title, const QString& filter, const QString& suffix);
    // The DXF export's options: the unit of its coordinates as the user
    // chooses it; none when cancelled.
    std::optional<cad::OutputOptions> AskDxfOptions();
    void BuildLayersPanel(QMenu& view);
    // ツール → 距離を測る, 面積を測る, 地物の属性, the measurement in the status
    // bar and the attributes panel (MeasureCommands.cpp).
    void BuildMeasureActions(QMenu& tools);
    void ConnectMeasuring(DrawingCanvas& canvas);
    void ShowMeasure(const DrawingCanvas& canvas);
    void ShowAttributes(const QString& source, const QStringList& names,
                        const QStringList& values);
    DrawingCanvas::ClickUse ChosenClickUse() const;
    // Changes the current drawing's maps by `apply` as a step to undo
    // (`revert` takes it back); false when the maps refuse it.
    bool ChangeMap(const QString& text, std::function<void(cad::ReferenceMaps&)> apply,
                   std::function<void(cad::ReferenceMaps&)> revert, int mergeKey = -1);
    void RefreshCrs();
    // Names the maps of a drawing read from `path` that cannot be shown.
    void ReportMissingMaps(const cad::BuiltinDocument& document, const QString& path);
    std::optional<DrawingSetup> AskSetup(DrawingSetupDialog::Purpose purpose,
                                         const DrawingSetup& proposal);
    void RefreshPick();
    void RefreshUndo();
    void UpdatePreview();
    void MakePreview();
    void ApplySnapping();
    // The files that writing the tab's drawing to a file must not replace:
    // its maps, the definition files and (with `withDrawing`) its own file.
    cad::RunInputs InputsOf(const Tab& tab, bool withDrawing) const;
    QString DisplayName(const Tab& tab) const;

    cad::BuiltinHost& host_;
    std::vector<std::unique_ptr<Tab>> tabs_;
    QTabWidget* tabWidget_ = nullptr;
    QUndoGroup* undoGroup_ = nullptr;
    QLabel* prompt_ = nullptr;
    QLabel* position_ = nullptr;
    CoordinateBox* coordinates_ = nullptr;
    LastPicked lastPicked_;
    UrlOpener openUrl_;
    QStringList guidePages_;
    QStringList recent_;
    bool keptGeometry_ = false;
    QLabel* scale_ = nullptr;
    QLabel* crs_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* messageTimer_ = nullptr;
    QString lastFailure_;
    SnapBar* snapBar_ = nullptr;
    LayersPanel* layers_ = nullptr;
    QLabel* measure_ = nullptr;
    QActionGroup* clickUses_ = nullptr;
    QDockWidget* attributes_ = nullptr;
    QTableWidget* attributeTable_ = nullptr;
    QString pendingPath_;
    std::vector<std::string> programInputs_;
    SaveQuestion askSave_;
    FailureReport report_;
    SetupQuestion askSetup_;
    ChangedOnDiskQuestion askChanged_;
    SaveAsQuestion askSaveAs_;
    ExportPathQuestion askExportPath_;
    PaperQuestion askPaper_;
    DxfUnitQuestion askDxfUnit_;
    PrintQuestion askPrint_;
    PrinterQuestion askPrinter_;
    PrintSettings lastPrint_;
    tool::ProgramFiles programFiles_;
    // What the next new drawing is offered: the last scale chosen.
    DrawingScale lastScale_{1, 500};
    cad::DrawingUnit lastUnit_ = cad::DrawingUnit::Millimetre;
    QString keptSettingsPath_;
    double gridPaperMillimetres_ = 1.0;
    int newDrawings_ = 0;
    // Set when a drawing took metres from a map being added: its scale is
    // asked once the maps are in.
    bool askMapScale_ = false;

    // The drawing from which the current tool event came, and the drawings
    // that hold the pick marks and the rubber band.
    const cad::BuiltinDocument* eventDocument_ = nullptr;
    const cad::BuiltinDocument* markDocument_ = nullptr;
    const cad::BuiltinDocument* rubberDocument_ = nullptr;
    std::vector<host::HostPoint> marks_;
    std::shared_ptr<host::HostPrimitive> rubber_;
    std::shared_ptr<const host::HostPrimitive> preview_;
    PreviewSource previewSource_;
    QTimer* previewTimer_ = nullptr;
    QAction* previewAction_ = nullptr;
    QAction* alongFeatureAction_ = nullptr; // ツール → 地物に沿って
    QAction* undoAction_ = nullptr;
    qint64 previewCost_ = 0;
    int previewBudget_ = kPreviewBudgetMilliseconds;
    OperationNaming naming_;
    bool toolRunning_ = false;
    cad::LegendEditor::Redraw legendRedraw_;
    KindList kinds_;
    PropertiesQuestion askProperties_;
    YesNoQuestion askRedraw_;
    YesNoQuestion askDefinitionsChanged_;
    QFileSystemWatcher* definitionsWatcher_ = nullptr;
    bool definitionsOffered_ = false;
    // Set while the window itself re-adds a primitive (redo).
    bool replaying_ = false;
    // Set while a file's drawings are read in.
    bool loading_ = false;
    PickStarter pickStarter_;
    PointsImportQuestion askPointsImport_;
    QString lastPointsPath_;
    // Set while the points of a file are clicked: no preview of each step.
    bool importingPoints_ = false;
};

} // namespace quillane::gui
