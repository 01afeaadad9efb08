// The tool window: its controls and settings, the picking of points through
// the host's tool events, and the drawing of one legend line per pick.
#pragma once

#include "base/Message.h"
#include "host/HostFactory.h"
#include "host/LegendSource.h"
#include "tool/Controls.h"
#include "tool/PickRule.h"
#include "tool/ProgramFiles.h"
#include "tool/WindowServices.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::definitions {
class ProfileText;
}

namespace quillane::tool {

class F_Main final : public host::ToolEvents {
public:
    // The most points one line takes (see PickRule.h).
    static constexpr std::int16_t kMaxPoints = kMaxPickPoints;
    // The most primitives one legend line may make (stamped pattern
    // primitives and accompanying line segments, counted before any is
    // made), and the most points it may be cut at; a boundary on a real map
    // sheet makes a few tens of thousands.
    static constexpr std::int64_t kMaxLegendPrimitives = 1'000'000;
    static constexpr int kMagMin = host::kLegendMagMin;
    static constexpr int kMagMax = host::kLegendMagMax;
    // The drawing that Start opens when the host has none.
    static constexpr std::string_view kNewDrawingName = "保安林凡例図面";
    // How the prompt starts when a legend line could not be drawn, before
    // the reason (a host may show such prompts where they stay in view).
    static constexpr std::string_view kFailedPrompt = "凡例を描けませんでした: ";

    // `programFolder` holds Pattern.ini, Combination.ini and ZudeVava.ini.
    F_Main(host::HostFactory& factory, WindowServices& services, const std::string& programFolder);
    // The three files where LocateProgramFiles found them.
    F_Main(host::HostFactory& factory, WindowServices& services, ProgramFiles files);
    ~F_Main() override;
    F_Main(const F_Main&) = delete;
    F_Main& operator=(const F_Main&) = delete;

    // ---- Window events ----
    // Start-up. False when the window closed at once (another instance).
    bool Load();
    void Activate();
    void ClickStart();
    void ClickEnd();
    void ClickHelp();
    void ClickSet();

    // ---- The user's changes to the controls ----
    // Entry of lstCombination, 0-based; -1 selects none.
    void SelectCombination(int index);
    void SelectCurveType(int index);
    void SelectDir(int index);
    // A character typed into txtMag, given as its UTF-8 text (one character)
    // or as a control key ("\b" for Backspace). Goes through the key filter.
    void TypeMag(std::string_view character);
    // The box's whole text after the user edited it as a text box does
    // (selection, Delete, Backspace, cursor keys): the typed characters in
    // it have passed MagCharacterPasses.
    void EditMag(std::string_view text);
    void ClearMag();
    // The spin control's arrows.
    void SpinUp();
    void SpinDown();

    // Uses a control by its action: `value` is the list entry, the option's
    // value or the spin's direction (+1 up, -1 down). TypeMag and None do
    // nothing here (characters go to TypeMag).
    void Use(ControlAction action, int value = 0);
    // Uses `control` as a click does: an option button selects its value.
    void Click(const Control& control) { Use(control.action, control.value); }

    // The key filter of txtMag: true when the character code reaches the box.
    static bool MagKeyPasses(std::int16_t keyAscii);
    // The same for a character typed, given as its UTF-8 text.
    static bool MagCharacterPasses(std::string_view character);

    // ---- Procedures used by drawing ----
    void SyncMagnification();
    // The magnification a legend drawn now uses: the box's number when the
    // spin control takes it, else the last one it took.
    int MagnificationToUse() const;
    void SetControlsEnabled(bool enabled);
    std::int16_t GetCurveType() const;

    // ---- The window's state, for front ends and tests ----
    const WindowDesign& Window() const { return window_; }
    const std::vector<Control>& Controls() const { return controls_; }
    const Control& ControlNamed(std::string_view name) const;
    // The first control with `action` (std::out_of_range when none has it).
    const Control& ControlFor(ControlAction action) const;
    const std::vector<std::string>& CombinationEntries() const { return entries_; }
    int CombinationIndex() const { return listIndex_; }
    // The length of one copy of the legend sequence of the kind drawn
    // last (its blanks and patterns), in drawing units; 0 before the first.
    double LastCopyLength() const;
    int CurveOption() const { return curveOption_; }
    int DirOption() const { return dirOption_; }
    const std::string& MagText() const { return magText_; }
    int MagValue() const { return magValue_; }
    bool Started() const;
    bool Closed() const { return closed_; }
    std::int16_t PointCount() const { return pointCount_; }
    const host::HostPointList* PickedPoints() const { return pickedPoints_.get(); }
    // The message of the last legend line that could not be drawn; empty
    // after one that was.
    const std::string& LastDrawError() const { return lastDrawError_; }
    // Whether that failure lies in the definition or settings files (which
    // LastDrawError then names) rather than in the line being drawn.
    bool LastDrawErrorIsInDefinitions() const { return lastDrawErrorInDefinitions_; }
    // That failure as a value, for saying it in either language.
    const std::optional<Message>& LastDrawMessage() const { return lastDrawMessage_; }
    const std::string& SettingsPath() const { return files_.settings; }
    const ProgramFiles& Files() const { return files_; }

    // ---- The live preview ----
    // The legend line that Enter would draw if the point under the cursor
    // (the last mouse move) were picked, made by the same steps as the
    // drawn one at the window's current kind, curve type and magnification
    // and the drawing's scale; it is added to no drawing, names no layer
    // and writes no setting. Empty while nothing is picked; `tooLarge` when
    // it would make more than `maxPrimitives`.
    struct LegendPreview {
        std::shared_ptr<host::HostGroup> legend;
        bool tooLarge = false;
        std::string reason;
    };
    LegendPreview PreviewLegend(std::int64_t maxPrimitives);
    // Where the cursor was at the last mouse move of the pick.
    const std::optional<host::HostPoint>& Cursor() const { return cursor_; }

    // ---- The host's tool events ----
    void Connect(host::HostView& vw) override;
    void DisConnect(host::HostView& vw) override;
    void IsSnapOperation(bool& bSnap) override;
    void LButtonDown(host::HostView& vw, host::HostPoint& DownPoint) override;
    void LButtonDblck(host::HostView& vw, host::HostPoint& DownPoint) override;
    void KeyDown(host::HostView& vw, std::int16_t KeyCode, std::int16_t Shift) override;
    void BackOperation(host::HostView& vw) override;
    void MouseMove(host::HostView& vw, host::HostPoint& MovePoint) override;
    void RubberDisp(host::HostView& vw) override;

private:
    // Picking.
    bool GuardPasses(host::HostView& vw) const;
    void ResetPicking();
    void AddPickedPoint(host::HostView& vw, host::HostPoint& DownPoint);
    void ShowPrompt();
    void StepBack();

    // Drawing the legend.
    // What a legend line is made with, besides its points and the scale.
    struct LegendRecipe {
        int kind = -1; // entry of lstCombination, 0-based
        int curveOption = 2;
        std::int16_t curveType = 2;
        int magnification = 100;
        std::int32_t layer = 0;
    };
    LegendRecipe CurrentRecipe(std::int32_t layer) const;
    // The legend sequence of a kind at a magnification and scale, read
    // from the definition files, and what it was read from.
    struct ComposedKind {
        // The files' texts it was read from: it stands for as long as
        // ProfileText::Shared hands out the same ones, which it does only
        // while each file is unchanged.
        std::shared_ptr<const definitions::ProfileText> combinationText;
        std::shared_ptr<const definitions::ProfileText> patternText;
        int kind = -1;
        double dMag = 0.0;
        double dScale = 0.0;
        std::int32_t layer = 0;

        std::string name;
        // Its groups are only copied from (StampPatterns), never changed.
        std::vector<std::shared_ptr<host::HostGroup>> colGroup;
        std::vector<double> colWidth;
        bool addLine = false;
        bool offsetLine1 = false;
        bool offsetLine2 = false;
    };
    // The sequence of `recipe`'s kind: the one made for the line before
    // while both definition files are the same ones as then (unchanged
    // since, as ProfileText::Shared tells), else read afresh.
    const ComposedKind& ComposeKind(const LegendRecipe& recipe, double dMag, double dScale);
    // The layer the legend goes on, from the settings; `nameLayer` when the
    // drawing has no layer of that number yet.
    std::int32_t LegendLayer(host::HostDocument& document, bool& nameLayer) const;
    // The legend line through `points` in `document`'s scale, as one group
    // that is part of no drawing: every step of drawing a legend but adding
    // it. Both DrawLegend and the preview make their line here.
    std::shared_ptr<host::HostGroup> ComposeLegend(host::HostDocument& document,
                                                   const host::HostPointList& points,
                                                   const LegendRecipe& recipe,
                                                   host::PromptSink& progress,
                                                   std::int64_t maxPrimitives);
    void DrawLegend(host::HostView& vw);
    void DrawLegendSteps(host::HostView& vw);
    void DrawFailed(Message reason, bool inDefinitions);
    // Refuses a legend line that would make more than `maxPrimitives`;
    // `offsetLines` of its `lines` may take a bevel at every inner vertex.
    static void CheckLegendSize(const host::HostPointList& curvePoints,
                                const std::vector<std::shared_ptr<host::HostGroup>>& colGroup,
                                const std::vector<double>& colWidth, int lines, int offsetLines,
                                std::int64_t maxPrimitives);
    // The centre and offset lines along `lineSource`: the picked points for
    // a polyline, else the curve points as built.
    void DrawAccompanyingLines(bool addLine, bool offsetLine1, bool offsetLine2,
                               const host::HostPointList& lineSource, double dScale,
                               int magnification, std::int32_t layer, host::HostGroup& lineGroup);

    // Window.
    // The box's number when the spin control takes it.
    std::optional<int> MagnificationInText() const;
    Control& MutableControl(std::string_view name);
    void SetMagValue(int value);
    bool SpinAccepts(int value) const { return value >= kMagMin && value <= kMagMax; }
    void CloseWindow();
    void Changed();

    host::HostFactory& factory_;
    WindowServices& services_;
    ProgramFiles files_;
    WindowDesign window_;
    std::vector<Control> controls_;

    std::vector<std::string> entries_;
    int listIndex_ = -1;
    int curveOption_ = 2;
    int dirOption_ = 0;
    std::string magText_ = "100";
    int magValue_ = 100;
    bool closed_ = false;
    // Told the front end once that the settings are not saved.
    bool settingsNotSavedTold_ = false;
    std::string lastDrawError_;
    std::optional<Message> lastDrawMessage_;
    bool lastDrawErrorInDefinitions_ = false;
    std::optional<ComposedKind> composedKind_;
    // The prompt while picking, its text made again for each point.
    std::string pickPrompt_;

    std::shared_ptr<host::HostApplication> hostApp_;
    std::shared_ptr<host::RapidTool> rapidTool_;
    // The tool object after DisConnect: kept until the window goes, since
    // the host is still inside its call when it disconnects.
    std::shared_ptr<host::RapidTool> retiredTool_;

    // The pick.
    std::int16_t pointCount_ = 0;
    std::shared_ptr<host::HostDocument> pickDocument_;
    std::unique_ptr<host::HostPointList> pickedPoints_;
    // The box of pickedPoints_, whose size tells how close two picks may be
    // and still be one point.
    PickExtent pickExtent_;
    std::shared_ptr<host::HostPolyline> rubberLine_;
    std::optional<host::HostPoint> cursor_;
};

} // namespace quillane::tool
