// The sheet template: what the title block holds and where the panel of the
// title block, the legend table, the scale bar and the north arrow stands,
// read from a small file the office can change (SheetTemplate.ini, CP932,
// shipped with the definitions), not fixed in code.
#pragma once

#include <string>
#include <vector>

namespace quillane::sheet {

struct TitleRow {
    std::string label; // "縮尺"
    std::string value; // with fields: {title} {scale} {crs} {date} {office} {sheet}
};

enum class PanelSide { Right, Left };
enum class TitlePlace { Bottom, Top };

struct SheetTemplate {
    double margin = 10.0;      // paper millimetres round the frame's labels
    double labelBand = 8.0;    // between the paper's margin and the frame, for the labels
    double panelWidth = 70.0;  // the panel beside the frame
    PanelSide panelSide = PanelSide::Right;
    TitlePlace titlePlace = TitlePlace::Bottom;
    double textHeight = 3.0;   // of the title block's and the table's texts
    double titleHeight = 5.0;  // of the title's own row
    std::vector<TitleRow> rows;
    std::string office;        // the value of {office}
};

// The template in `path`. Throws std::runtime_error naming the file (and
// the key) when it cannot be read or a value is out of its range.
SheetTemplate ReadSheetTemplate(const std::string& path);

// The value of a row with its fields filled.
struct SheetFields {
    std::string title, scale, crs, date, office, sheet;
};
std::string FillFields(const std::string& value, const SheetFields& fields);

} // namespace quillane::sheet
