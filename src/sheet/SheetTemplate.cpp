// Reading the sheet template, an INI file in CP932 like the definitions.
#include "sheet/SheetTemplate.h"
#include "base/Message.h"

#include "definitions/clsIniEdit.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace quillane::sheet {

namespace {

// Gets one length from the template. A missing key and an empty value both give the fallback,
// while a value that is present but unusable throws instead of being replaced.
double Millimetres(const definitions::clsIniEdit& ini, const char* section, const char* key,
                   double fallback, double lowest, double highest)
{
    const std::string text = ini.GetString(section, key, "");
    if (text.empty()) {
        return fallback;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Refuses text with no number, text with anything after it ("10mm" stops at the "m"), and
    // values outside the range. The range test is negated so that a NaN, which fails both
    // comparisons, is refused too.
    if (end == text.c_str() || *end != '\0' || !(value >= lowest && value <= highest)) {
        throw Failure(Placed(
            ini.IniFilePath(),
            Message(MessageId::SheetMillimetres,
                    {section, key, text, static_cast<int>(lowest), static_cast<int>(highest)})));
    }
    return value;
}

} // namespace

SheetTemplate ReadSheetTemplate(const std::string& path)
{
    // With the error code passed in, a failed file query gives false instead of a filesystem
    // exception, so it ends in the same Failure as a missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw Failure(Placed(path, Message(MessageId::SheetTemplateUnreadable)));
    }
    definitions::clsIniEdit ini;
    ini.SetIniFilePath(path);
    SheetTemplate sheet;
    // Each fallback is the member's own initial value, so the defaults are kept in SheetTemplate
    // alone.
    sheet.margin = Millimetres(ini, "Sheet", "Margin", sheet.margin, 0.0, 100.0);
    sheet.labelBand = Millimetres(ini, "Sheet", "LabelBand", sheet.labelBand, 0.0, 50.0);
    sheet.panelWidth = Millimetres(ini, "Sheet", "PanelWidth", sheet.panelWidth, 30.0, 300.0);
    sheet.textHeight = Millimetres(ini, "Sheet", "TextHeight", sheet.textHeight, 1.0, 20.0);
    sheet.titleHeight = Millimetres(ini, "Sheet", "TitleHeight", sheet.titleHeight, 1.0, 30.0);
    const std::string side = ini.GetString("Sheet", "Panel", "Right");
    if (side == "Right" || side == "right") {
        sheet.panelSide = PanelSide::Right;
    } else if (side == "Left" || side == "left") {
        sheet.panelSide = PanelSide::Left;
    } else {
        throw Failure(Placed(path, Message(MessageId::SheetPanelSide, {side})));
    }
    const std::string place = ini.GetString("Sheet", "TitleBlock", "Bottom");
    if (place == "Bottom" || place == "bottom") {
        sheet.titlePlace = TitlePlace::Bottom;
    } else if (place == "Top" || place == "top") {
        sheet.titlePlace = TitlePlace::Top;
    } else {
        throw Failure(Placed(path, Message(MessageId::SheetTitlePlace, {place})));
    }
    // FillFields takes {office} from SheetFields, so this text reaches a row only if the caller
    // passes it on.
    sheet.office = ini.GetString("TitleBlock", "Office", "");
    // Gaps in the numbering are skipped: Row1 and Row3 alone give two rows, in that order. Row21
    // and above are not read.
    for (int n = 1; n <= 20; ++n) {
        const std::string key = "Row" + std::to_string(n);
        const std::string row = ini.GetString("TitleBlock", key, "");
        if (row.empty()) {
            continue;
        }
        const auto comma = row.find(',');
        if (comma == std::string::npos) {
            throw Failure(Placed(path, Message(MessageId::SheetTitleRow, {key, row})));
        }
        // Only the first comma separates, so "A,b,c" gives label "A" and value "b,c".
        sheet.rows.push_back({row.substr(0, comma), row.substr(comma + 1)});
    }
    return sheet;
}

// Works in one pass from left to right. Inserted text is not searched again, so a title containing
// "{date}" keeps it literally, as does an unknown field in the value.
std::string FillFields(const std::string& value, const SheetFields& fields)
{
    const std::pair<const char*, const std::string*> names[] = {
        {"{title}", &fields.title}, {"{scale}", &fields.scale},   {"{crs}", &fields.crs},
        {"{date}", &fields.date},   {"{office}", &fields.office}, {"{sheet}", &fields.sheet}};
    std::string out;
    // The body advances i: with scale "500", "1/{scale}" copies two characters, then skips seven,
    // giving "1/500".
    for (std::size_t i = 0; i < value.size();) {
        bool replaced = false;
        for (const auto& [name, text] : names) {
            const std::string_view field(name);
            if (value.compare(i, field.size(), field) == 0) {
                out += *text;
                i += field.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out += value[i++];
        }
    }
    return out;
}

} // namespace quillane::sheet
