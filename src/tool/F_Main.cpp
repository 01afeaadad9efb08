// The tool window: start-up, Start and End, the magnification input, and
// the picking of points through the host's tool events.
#include "tool/F_Main.h"

#include "base/Cp932.h"
#include "base/NumberFormat.h"
#include "base/Utf8.h"
#include "definitions/DefinitionError.h"
#include "definitions/clsCombination.h"
#include "definitions/clsIniEdit.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quillane::tool {

namespace {

// Turns the window's clicks and the host's mouse and key events into a growing list of picked
// points, and has a legend drawn once two or more stand. ClickStart makes the tool and binds this
// object to it; Connect then opens a pick, AddPickedPoint extends it, StepBack shortens it and
// DisConnect clears it and closes the window. The point list, its extent, the tool's marks and
// pointCount_ describe the same pick and have to change together. The magnification is held twice,
// as the box's text and as the last accepted number, and the two are reconciled when a value is
// needed.
constexpr std::string_view kStartPrompt = "開始点を指示して下さい。";
// ShowPrompt writes the number of the coming point in front of this: after one pick it reads
// "2点目を指示して下さい。".
constexpr std::string_view kNextPointPrompt = "点目を指示して下さい。";
constexpr std::string_view kFullPrompt =
    "この線にはこれ以上点を指示できません。(最大32767点) Enterで確定して下さい。";

// The key code that a character arrives with in the window: its code in
// the Japanese code page, a double-byte character as a signed 16-bit
// number (so negative), one CP932 cannot hold as "?".
std::int16_t KeyCodeOf(std::string_view character)
{
    // One byte is its own code and needs no conversion, so Backspace gives 8 and "5" gives 53.
    if (character.size() == 1) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(character[0]));
    }
    const auto bytes = Utf8ToCp932(character);
    if (!bytes || bytes->empty() || bytes->size() > 2) {
        // "?" is 63, above the digits, so MagKeyPasses drops a character that cannot be converted.
        return '?';
    }
    if (bytes->size() == 1) {
        return static_cast<std::int16_t>(static_cast<unsigned char>((*bytes)[0]));
    }
    const auto high = static_cast<unsigned char>((*bytes)[0]);
    const auto low = static_cast<unsigned char>((*bytes)[1]);
    // The lead byte of a double-byte character has its top bit set, which makes the signed result
    // negative: a full-width zero, 0x82 0x4F, is 33359 unsigned and -32177 here.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

} // namespace

F_Main::F_Main(host::HostFactory& factory, WindowServices& services,
               const std::string& programFolder)
    : F_Main(factory, services, ProgramFiles::InFolder(programFolder))
{
}

F_Main::F_Main(host::HostFactory& factory, WindowServices& services, ProgramFiles files)
    : factory_(factory), services_(services), files_(std::move(files)), window_(DesignWindow()),
      controls_(DesignControls())
{
}

F_Main::~F_Main()
{
    // The tool was handed this object's address in ClickStart and may outlive the window through
    // the host, so the address is withdrawn first. After DisConnect the pointer is empty and there
    // is nothing to unbind.
    if (rapidTool_) {
        rapidTool_->SetEvents(nullptr);
    }
}

// ---------------------------------------------------------------- window

bool F_Main::Load()
{
    if (services_.AnotherInstanceRunning()) {
        CloseWindow();
        return false;
    }
    definitions::clsIniEdit settings;
    settings.SetIniFilePath(SettingsPath());

    // Values the controls cannot show fall back to the design's.
    const auto poly = settings.GetInt("Main", "Poly", 2);
    // SelectCurveType ignores an index it does not know and would leave the former option
    // standing, so the default is put in here: a stored 7 becomes 2.
    SelectCurveType(poly >= 0 && poly <= 2 ? static_cast<int>(poly) : 2);
    const auto mag = settings.GetInt("Main", "Mag", 100);
    SetMagValue(SpinAccepts(static_cast<int>(mag)) ? static_cast<int>(mag) : 100);
    const auto dir = settings.GetInt("Main", "Dir", 0);
    SelectDir(dir == 0 || dir == 1 ? static_cast<int>(dir) : 0);

    definitions::clsCombination combination(factory_);
    entries_.clear();
    try {
        combination.SetCombinationFilePath(files_.combination);
    } catch (const definitions::DefinitionError&) {
        // A file saved in another encoding lists nothing rather than names
        // the user never wrote; drawing a line says why.
    }
    // The definitions count from 1 and entries_ from 0, so Item(1) becomes list index 0.
    for (std::int32_t i = 1; i <= combination.Count(); ++i) {
        entries_.push_back(combination.Item(i));
    }
    listIndex_ = entries_.empty() ? -1 : 0;
    Changed();
    return true;
}

void F_Main::Activate()
{
    services_.KeepOnTop();
}

void F_Main::ClickStart()
{
    if (closed_ || !ControlNamed("cmdStart").enabled) {
        return;
    }
    hostApp_ = factory_.NewApplication();
    rapidTool_ = factory_.NewRapidTool();
    rapidTool_->SetEvents(this);
    hostApp_->SetVisible(true);
    // ActiveDocument() is dereferenced below, so a drawing has to exist by then.
    if (hostApp_->Documents().Count() == 0) {
        hostApp_->Documents().Add(std::string(kNewDrawingName));
    }
    // The disabled button is also the record that the tool runs: Started reads it, a second
    // ClickStart returns on it, and ClickEnd ends the tool instead of closing the window.
    MutableControl("cmdStart").enabled = false;
    Changed();
    hostApp_->ActiveDocument()->Activate();
    rapidTool_->StartTool();
}

void F_Main::ClickEnd()
{
    if (closed_) {
        return;
    }
    if (ControlNamed("cmdStart").enabled) {
        CloseWindow();
    } else if (rapidTool_) {
        // The window is not closed here; DisConnect does that when the host lets the tool go.
        rapidTool_->EndTool();
    }
}

void F_Main::ClickHelp()
{
    services_.SendKeys("{F1}");
}

void F_Main::ClickSet() {}

void F_Main::CloseWindow()
{
    if (closed_) {
        return;
    }
    // Set before the front end is told, so a call that comes back in from WindowClosed returns at
    // the test above and the closing is reported once.
    closed_ = true;
    services_.WindowClosed();
}

void F_Main::Changed()
{
    services_.ControlsChanged();
}

void F_Main::Use(ControlAction action, int value)
{
    switch (action) {
    case ControlAction::None:
    case ControlAction::TypeMag:
        break;
    case ControlAction::SelectKind:
        SelectCombination(value);
        break;
    case ControlAction::SelectCurveType:
        SelectCurveType(value);
        break;
    case ControlAction::SelectDir:
        SelectDir(value);
        break;
    case ControlAction::SpinMag:
        // The sign alone counts; a value of 5 still moves the number by one step.
        if (value > 0) {
            SpinUp();
        } else if (value < 0) {
            SpinDown();
        }
        break;
    case ControlAction::Start:
        ClickStart();
        break;
    case ControlAction::End:
        ClickEnd();
        break;
    case ControlAction::Help:
        ClickHelp();
        break;
    case ControlAction::Set:
        ClickSet();
        break;
    }
}

const Control& F_Main::ControlFor(ControlAction action) const
{
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [&](const Control& c) { return c.action == action; });
    if (it == controls_.end()) {
        throw std::out_of_range("no control of the tool window has that action");
    }
    return *it;
}

const Control& F_Main::ControlNamed(std::string_view name) const
{
    const auto it = std::find_if(controls_.begin(), controls_.end(),
                                 [&](const Control& c) { return c.name == name; });
    if (it == controls_.end()) {
        throw std::out_of_range("no control named " + std::string(name));
    }
    return *it;
}

Control& F_Main::MutableControl(std::string_view name)
{
    // Shares the lookup and its exception with the const version. Casting the const away is
    // allowed because this method runs on a non-const window, whose controls are not const either.
    return const_cast<Control&>(std::as_const(*this).ControlNamed(name));
}

bool F_Main::Started() const
{
    return !ControlNamed("cmdStart").enabled;
}

void F_Main::SelectCombination(int index)
{
    // An index outside the list clears the selection, unlike SelectCurveType and SelectDir, which
    // keep the former choice.
    listIndex_ = index >= 0 && index < static_cast<int>(entries_.size()) ? index : -1;
    Changed();
}

void F_Main::SelectCurveType(int index)
{
    if (index >= 0 && index <= 2) {
        curveOption_ = index;
        Changed();
    }
}

void F_Main::SelectDir(int index)
{
    if (index == 0 || index == 1) {
        dirOption_ = index;
        Changed();
    }
}

std::int16_t F_Main::GetCurveType() const
{
    if (curveOption_ == 2) {
        return 2;
    }
    if (curveOption_ == 1) {
        return 1;
    }
    return 0;
}

bool F_Main::MagKeyPasses(std::int16_t keyAscii)
{
    // Codes 32 to 47 (blank, signs, point) and above 57 are dropped; control
    // keys, digits and (as signed numbers, negative) double-byte characters
    // reach the box.
    return !((keyAscii >= 32 && keyAscii <= 47) || keyAscii > 57);
}

void F_Main::TypeMag(std::string_view character)
{
    if (character.empty()) {
        return;
    }
    const std::int16_t code = KeyCodeOf(character);
    if (!MagKeyPasses(code)) {
        return;
    }
    // Tested before the other control codes, since 8 also lies below 32 and would otherwise be
    // swallowed with them.
    if (code == 8) {
        PopUtf8Character(magText_);
    } else if (code >= 0 && code < 32) {
        return; // other control keys change no text
    } else if (Utf8CharacterCount(magText_) <
               static_cast<std::size_t>(ControlNamed("txtMag").maxLength)) {
        // The limit counts characters, not bytes, so a double-byte character takes one place.
        // Full-width digits get into the box this way, but MagnificationInText accepts ASCII
        // digits alone.
        magText_ += character;
    }
    Changed();
}

bool F_Main::MagCharacterPasses(std::string_view character)
{
    return !character.empty() && MagKeyPasses(KeyCodeOf(character));
}

void F_Main::EditMag(std::string_view text)
{
    // magValue_ stays as it was: a half-typed number may be out of range, and the text is read
    // when the spin or a drawing needs it.
    magText_ = text;
    Changed();
}

void F_Main::ClearMag()
{
    magText_.clear();
    Changed();
}

void F_Main::SetMagValue(int value)
{
    magValue_ = value;
    magText_ = std::to_string(value);
    Changed();
}

std::optional<int> F_Main::MagnificationInText() const
{
    // The whole number in the text, as a 16-bit integer; anything else, or a
    // number the spin control refuses, leaves the value as it was.
    std::string_view text = magText_;
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // The digit test comes before the conversion, so "-5", "1.5" and an empty box are refused
    // here. A run of digits too long for an int passes it and fails in from_chars through ec.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 32767 ||
        !SpinAccepts(value)) {
        return std::nullopt;
    }
    return value;
}

int F_Main::MagnificationToUse() const
{
    // Leaves the text and magValue_ untouched, so it can be asked at any time; SyncMagnification
    // is the one that adopts the number.
    return MagnificationInText().value_or(magValue_);
}

void F_Main::SyncMagnification()
{
    if (const auto value = MagnificationInText()) {
        SetMagValue(*value);
    }
}

void F_Main::SpinUp()
{
    // A typed number is adopted before the step: with "120" in the box and 100 held, the next
    // value tried is 121. Unusable text is replaced by a step from the held value.
    SyncMagnification();
    if (SpinAccepts(magValue_ + 1)) {
        SetMagValue(magValue_ + 1);
    }
}

void F_Main::SpinDown()
{
    SyncMagnification();
    if (SpinAccepts(magValue_ - 1)) {
        SetMagValue(magValue_ - 1);
    }
}

void F_Main::SetControlsEnabled(bool enabled)
{
    for (auto& control : controls_) {
        control.enabled = enabled;
    }
    Changed();
}

// ---------------------------------------------------------------- tool events

void F_Main::Connect(host::HostView& vw)
{
    rapidTool_->SetToolName(window_.caption);
    rapidTool_->ClearMarks();
    vw.Document()->Primitives().ResetState(0);
    pickDocument_ = vw.Document();
    rapidTool_->InitView(0, vw);
    ShowPrompt();
}

void F_Main::DisConnect(host::HostView&)
{
    // Comes first because it clears marks and sets the prompt through rapidTool_, which is moved
    // away below.
    ResetPicking();
    // The host is still inside its EndTool call on this tool object: unbind
    // it now, let it go with the window.
    rapidTool_->SetEvents(nullptr);
    retiredTool_ = std::move(rapidTool_);
    hostApp_.reset();
    CloseWindow();
}

void F_Main::IsSnapOperation(bool& bSnap)
{
    bSnap = true;
}

bool F_Main::GuardPasses(host::HostView& vw) const
{
    // Before the first point a view of any drawing will do; after it, only views of the drawing in
    // which the pick began, compared by object identity.
    return pointCount_ <= 0 || vw.Document().get() == pickDocument_.get();
}

void F_Main::LButtonDown(host::HostView& vw, host::HostPoint& DownPoint)
{
    if (!GuardPasses(vw)) {
        return;
    }
    AddPickedPoint(vw, DownPoint);
}

void F_Main::LButtonDblck(host::HostView& vw, host::HostPoint& DownPoint)
{
    if (!GuardPasses(vw)) {
        return;
    }
    // A double click on the last point adds nothing, so the line is drawn through the points that
    // stand; elsewhere its position becomes the final point.
    AddPickedPoint(vw, DownPoint);
    if (pointCount_ > 1) {
        DrawLegend(vw);
    }
}

void F_Main::KeyDown(host::HostView& vw, std::int16_t KeyCode, std::int16_t)
{
    if (!GuardPasses(vw)) {
        return;
    }
    if (KeyCode == 13) {
        if (pointCount_ > 1) {
            DrawLegend(vw);
        }
    } else if (KeyCode == 27) {
        // Ending the tool leads to DisConnect, which empties rapidTool_, so nothing after this
        // call may use it.
        rapidTool_->EndTool();
    }
}

void F_Main::BackOperation(host::HostView& vw)
{
    if (!GuardPasses(vw)) {
        return;
    }
    StepBack();
}

void F_Main::MouseMove(host::HostView& vw, host::HostPoint& MovePoint)
{
    if (pointCount_ <= 0 || vw.Document().get() != pickDocument_.get()) {
        return;
    }
    cursor_ = host::HostPoint(MovePoint.X(), MovePoint.Y());
    // The cursor joins the list just long enough to build the rubber line. With two picks it sits
    // at index 2 and is removed from there on both paths; left behind, it would become a point the
    // user never picked.
    pickedPoints_->Add(MovePoint.X(), MovePoint.Y());
    rubberLine_ = factory_.NewPolyline();
    try {
        rubberLine_->Build(GetCurveType(), *pickedPoints_);
    } catch (...) {
        pickedPoints_->Remove(pointCount_);
        throw;
    }
    pickedPoints_->Remove(pointCount_);
}

void F_Main::RubberDisp(host::HostView& vw)
{
    if (pointCount_ <= 0) {
        return;
    }
    // With a point picked rubberLine_ is set: the first pick creates it, and it is dropped when
    // the count returns to zero.
    if (vw.Document().get() == pickDocument_.get()) {
        rapidTool_->ShowRubber(*rubberLine_);
    }
}

// ---------------------------------------------------------------- picking

void F_Main::ResetPicking()
{
    rapidTool_->ClearMarks();
    pointCount_ = 0;
    rubberLine_.reset();
    pickedPoints_.reset();
    pickDocument_.reset();
    pickExtent_ = PickExtent();
    cursor_.reset();
    ShowPrompt();
}

void F_Main::AddPickedPoint(host::HostView& vw, host::HostPoint& DownPoint)
{
    const auto document = vw.Document();
    // Snapping goes first, so the tests and the list below work with the point as SnapPoint leaves
    // it. A refused snap drops the click.
    if (!document->Snap().SnapPoint(DownPoint, vw)) {
        return;
    }
    if (pointCount_ == 0) {
        pickDocument_ = document;
        pickedPoints_ = std::make_unique<host::HostPointList>();
        rubberLine_ = factory_.NewPolyline();
    } else {
        if (document.get() != pickDocument_.get()) {
            return;
        }
        // The tolerance comes from the box with the new point included. Working on a copy leaves
        // pickExtent_ as it was if the point is refused.
        PickExtent extent = pickExtent_;
        extent.Add(DownPoint);
        // Compares with the last point alone, so a line may return to an earlier point, for
        // example to close a boundary.
        if (IsSamePoint(pickedPoints_->Item(pointCount_ - 1), DownPoint, extent.Tolerance())) {
            return;
        }
        if (pointCount_ >= kMaxPoints) {
            // The count is a 16-bit number: the line takes no more points,
            // and says so rather than overflowing.
            rapidTool_->SetPrompt(kFullPrompt);
            return;
        }
    }
    // List, extent, mark and count grow together from here, after the last refusal; StepBack
    // undoes all four.
    pickedPoints_->Add(DownPoint.X(), DownPoint.Y());
    pickExtent_.Add(DownPoint);
    rapidTool_->AddMark(1, DownPoint, *pickDocument_);
    pointCount_ += 1;
    ShowPrompt();
}

void F_Main::ShowPrompt()
{
    if (pointCount_ == 0) {
        rapidTool_->SetPrompt(kStartPrompt);
    } else {
        pickPrompt_.clear();
        AppendInteger(pickPrompt_, pointCount_ + 1);
        pickPrompt_ += kNextPointPrompt;
        rapidTool_->SetPrompt(pickPrompt_);
    }
}

void F_Main::StepBack()
{
    if (pointCount_ == 0) {
        return;
    }
    if (pointCount_ == 1) {
        // With its last point gone the pick lets go of its drawing, and the next one may begin in
        // another.
        pickDocument_.reset();
        pickedPoints_.reset();
        rubberLine_.reset();
        pickExtent_ = PickExtent();
    } else {
        pickedPoints_->Remove(pointCount_ - 1);
        // A box cannot be shrunk by one point, since others may lie on the same edge, so it is
        // made again from the points left.
        pickExtent_ = PickExtent::Of(*pickedPoints_);
    }
    rapidTool_->RemoveLastMark();
    pointCount_ -= 1;
    ShowPrompt();
}

} // namespace quillane::tool
