// The tool window's controls as plain data, so that any front end can draw
// the window from this table alone and the tool logic runs without one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillane::tool {

enum class ControlKind { Frame, List, OptionButton, TextBox, SpinControl, Button };

// What using a control does to the window: front ends dispatch a control by
// its action (F_Main::Use), never by its name.
enum class ControlAction {
    None,            // frames
    SelectKind,      // the list of legend kinds: its entry, 0-based
    SelectCurveType, // an option button of the curve type: Control::value
    SelectDir,       // an option button of the upward direction: Control::value
    TypeMag,         // the magnification box (its characters go to F_Main::TypeMag)
    SpinMag,         // the spin control: +1 up, -1 down
    Start,
    End,
    Help,
    Set,
};

struct ControlFont {
    std::string face;
    double points = 9.0;
    bool bold = false;
    // Windows character set; 128 is the Japanese one.
    int charset = 128;
};

// One control. Positions and sizes are in twips, relative to the window's
// client area or to the enclosing frame (`parent`).
struct Control {
    std::string name; // "lstCombination", "optPolyLineType(1)"
    ControlKind kind = ControlKind::Button;
    ControlAction action = ControlAction::None;
    int value = 0; // an option button: the option it selects
    std::string caption;
    std::string parent; // empty: the window
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::optional<ControlFont> font;
    std::string toolTip;
    bool visible = true;
    bool enabled = true;
    // An option button drawn as a push button that stays down while selected.
    bool graphical = false;
    bool isDefault = false; // pressed by Enter
    bool isCancel = false;  // pressed by Escape
    int maxLength = 0;      // text box: most characters, 0 for no limit
    bool hasPicture = false;
};

// The window itself.
struct WindowDesign {
    std::string caption;
    int left = 0; // twips from the screen's left
    int top = 0;  // twips from the screen's top
    int clientWidth = 0;
    int clientHeight = 0;
    bool fixedSingleBorder = true;
    bool minButton = false;
    bool maxButton = false;
};

// The window and its controls as they stand at design time.
WindowDesign DesignWindow();
std::vector<Control> DesignControls();

} // namespace quillane::tool
