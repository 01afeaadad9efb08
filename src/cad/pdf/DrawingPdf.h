// PDF output of a drawing at its scale, for printing.
#pragma once

#include "cad/look/PaperStyle.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillane::cad {

class BuiltinDocument;
class DrawingStream;

enum class PaperSize { A4, A3, A2, A1, A0 };
enum class PaperOrientation { Either, Portrait, Landscape };

// The page a drawing is printed on. Without a paper size the page is the
// drawing's extent at its scale with a margin all round; with one, the
// drawing is centred on that sheet, turned the way the orientation says (or,
// for Either, the way the drawing fits, portrait when both do).
struct PageOptions {
    std::optional<PaperSize> paper;
    PaperOrientation orientation = PaperOrientation::Either;
};

// The paper of a name "A4" ... "A0" (without regard to case); none for
// another name.
std::optional<PaperSize> ParsePaperSize(std::string_view name);
std::string_view PaperSizeName(PaperSize paper);

// Width and height of a paper in portrait, millimetres (A4: 210 x 297).
struct PaperMillimetres {
    double width = 0.0;
    double height = 0.0;
};
PaperMillimetres PortraitSize(PaperSize paper);

// Thrown when a drawing at its scale does not fit the chosen paper; nothing
// is to be written then.
class DrawingDoesNotFit : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The drawing as a one-page PDF, drawn at its scale: a drawing unit takes
// its paper millimetres (a pattern of 2.5 mm measures 2.5 mm on the printed
// page at 100 %), line widths and dashes are paper millimetres, the
// accompanying lines 0.25 mm and everything else 0.13 mm, marks as every
// output draws them (see MarkShape.h), text in IPA Gothic, embedded.
//
// Throws DrawingDoesNotFit for a drawing larger than the paper less its
// margins, std::runtime_error for a coordinate that is no finite number or
// when the PDF cannot be made (its font cannot be read).
std::string DrawingToPdf(const BuiltinDocument& document, const PageOptions& page);

// The same PDF made as the drawing's primitives come (cad/stream/DrawingStream.h),
// holding little whatever the drawing's size: the page content goes
// compressed into a body kept aside, beyond a bound in a scratch file in
// `scratchFolder`, and the page itself is laid out at Finish, which throws
// DrawingDoesNotFit before it writes anything.
std::unique_ptr<DrawingStream> MakePdfStream(std::optional<std::string> scratchFolder,
                                             const PageOptions& page);

// Throws DrawingDoesNotFit as DrawingToPdf would, without making the PDF.
void CheckDrawingFitsPage(const BuiltinDocument& document, const PageOptions& page);

} // namespace quillane::cad
