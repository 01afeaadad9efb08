// The tool window's design: caption, placement and every control.
#include "tool/Controls.h"

namespace quillane::tool {

namespace {

// Builds the window's measurements and an ordered table of its controls, with no drawing or state
// of its own. A frame is added before the controls that name it as parent, and their positions
// count from that frame. The names matter beyond display, because the tool logic looks up
// "cmdStart" and "txtMag" by exact spelling and throws when one is absent.
const char* const kGothic = "ＭＳ ゴシック";
const char* const kPGothic = "ＭＳ Ｐゴシック";

// Takes only what the entries commonly set; value, font, visibility and the rest keep the defaults
// of Control, so callers change them on the returned copy before adding it.
Control Make(std::string name, ControlKind kind, std::string caption, std::string parent, int left,
             int top, int width, int height, ControlAction action = ControlAction::None)
{
    Control c;
    c.name = std::move(name);
    c.kind = kind;
    c.action = action;
    c.caption = std::move(caption);
    c.parent = std::move(parent);
    c.left = left;
    c.top = top;
    c.width = width;
    c.height = height;
    return c;
}

} // namespace

WindowDesign DesignWindow()
{
    WindowDesign w;
    w.caption = "Quillane";
    w.left = 150;
    w.top = 2460;
    // Twips are 1440 to the inch, so at 96 dots per inch this is 4815 / 15 = 321 pixels.
    w.clientWidth = 4815;
    w.clientHeight = 4920;
    return w;
}

std::vector<Control> DesignControls()
{
    using K = ControlKind;
    using A = ControlAction;
    std::vector<Control> controls;

    controls.push_back(Make("frmType", K::Frame, "保安林凡例の種類", "", 120, 120, 4575, 3255));
    {
        Control c =
            Make("lstCombination", K::List, "", "frmType", 120, 240, 4335, 2940, A::SelectKind);
        c.font = ControlFont{kGothic, 9.0, false, 128};
        c.toolTip = "開始ボタンを押した後でも切り替え可能です";
        controls.push_back(c);
    }

    controls.push_back(Make("frmPolyLineType", K::Frame, "曲線の種類", "", 120, 3480, 1455, 1335));
    const char* const curveCaptions[] = {"折れ線", "点近傍曲線", "点通過曲線"};
    // The tops come out at 240, 600 and 960; the last button ends at 1260, inside the frame's
    // height of 1335.
    for (int i = 0; i < 3; ++i) {
        Control c =
            Make("optPolyLineType(" + std::to_string(i) + ")", K::OptionButton, curveCaptions[i],
                 "frmPolyLineType", 120, 240 + 360 * i, 1215, 300, A::SelectCurveType);
        c.value = i;
        c.graphical = true;
        controls.push_back(c);
    }

    controls.push_back(Make("frmMag", K::Frame, "倍率(%)", "", 1800, 4200, 975, 615));
    {
        Control c = Make("txtMag", K::TextBox, "100", "frmMag", 120, 240, 495, 270, A::TypeMag);
        c.maxLength = 4;
        controls.push_back(c);
    }
    controls.push_back(
        Make("updMag", K::SpinControl, "", "frmMag", 600, 240, 240, 270, A::SpinMag));

    {
        Control c = Make("frmDir", K::Frame, "上方向", "", 1800, 3480, 855, 615);
        // Only the frame is marked hidden. Its two option buttons keep visible as true, so a front
        // end has to take the parent's flag into account.
        c.visible = false;
        c.toolTip = "進行方向に対してどちらを上方向にするか設定します";
        controls.push_back(c);
    }
    {
        Control c =
            Make("optDir(0)", K::OptionButton, "左", "frmDir", 120, 240, 285, 280, A::SelectDir);
        c.graphical = true;
        controls.push_back(c);
    }
    {
        Control c =
            Make("optDir(1)", K::OptionButton, "右", "frmDir", 480, 240, 285, 280, A::SelectDir);
        c.value = 1;
        c.graphical = true;
        controls.push_back(c);
    }

    {
        Control c =
            Make("cmdStart", K::Button, "開\u3000\u3000始", "", 3000, 3600, 1695, 615, A::Start);
        // The enabled flag of this button also records whether the tool has been started.
        c.isDefault = true;
        c.font = ControlFont{kPGothic, 9.0, true, 128};
        controls.push_back(c);
    }
    {
        Control c =
            Make("cmdEnd", K::Button, "終\u3000\u3000了", "", 3000, 4440, 1695, 375, A::End);
        c.isCancel = true;
        controls.push_back(c);
    }
    {
        Control c = Make("cmdHelp", K::Button, "", "", 3240, 3600, 340, 340, A::Help);
        c.visible = false;
        c.hasPicture = true;
        controls.push_back(c);
    }
    {
        Control c = Make("cmdSet", K::Button, "設定...", "", 3840, 3480, 855, 375, A::Set);
        c.visible = false;
        controls.push_back(c);
    }
    return controls;
}

} // namespace quillane::tool
