// The PDF backend of the sheet layout. The legends are one form in drawing
// coordinates that every page of a scale shows through its frame's clip, so
// a series writes them once; the reference maps are written per page, only
// what reaches the page, pictures in strips so that memory does not grow
// with the picture.
#include "sheet/SheetPdf.h"

#include "base/FileOutput.h"
#include "cad/model/BuiltinHost.h"
#include "cad/primitives/DrawingWalk.h"
#include "cad/pdf/PdfContent.h"
#include "cad/pdf/PdfFile.h"
#include "cad/pdf/PdfFont.h"
#include "cad/pdf/PdfSyntax.h"
#include "cad/refmaps/ReferenceMaps.h"
#include "cad/look/TextShape.h"
#include "base/Utf8.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

namespace quillane::sheet {

namespace {

using cad::kPointsPerMillimetre;

// Paper width of a reference map's lines. WriteMaps divides it by paperPerUnit because the pen is
// set in drawing coordinates: at 0.2 mm per unit it becomes 0.5 units.
constexpr double kMapLineMillimetres = 0.1;
constexpr std::uint32_t kMapDefaultColour = 0x808080;
// Pixels a picture's strip holds at most while it is read and deflated.
constexpr std::int64_t kStripPixels = 1 << 22;

// Passes the PDF's bytes on to the output file. It only borrows the writer and never commits, so
// the file must outlive it and committing stays with WriteSheetsPdf.
class FileSink final : public cad::ByteSink {
public:
    explicit FileSink(AtomicFileWriter& file) : file_(file) {}
    void Write(std::string_view bytes) override { file_.Write(bytes); }
    void WriteFile(int fd, std::uint64_t length) override { file_.AppendFrom(fd, length); }

private:
    AtomicFileWriter& file_;
};

void Number(std::string& out, double value)
{
    cad::AppendPdfNumber(out, value);
}

// Writes the red, green and blue bytes, highest first, as fractions of one, then the operator:
// "rg" sets the fill colour, "RG" the stroke. 0x808080 gives about 0.502 three times.
void Colour(std::string& out, std::uint32_t rgb, const char* op)
{
    for (const int shift : {16, 8, 0}) {
        cad::AppendPdfFixed(out, ((rgb >> shift) & 0xFF) / 255.0, 4);
        out += ' ';
    }
    out += op;
    out += '\n';
}

// "a 0 0 d e f cm" taking drawing coordinates of `window` to points.
std::string WindowTransform(const MapWindow& window)
{
    // Points per drawing unit. The offsets below are chosen so that the ground corner lands on the
    // window corner: with left = 20 mm, minX = 1000 and 0.2 mm per unit, x = 1100 shows at 40 mm.
    // An error in k is multiplied by the coordinate, so coarse rounding would shift drawings that
    // lie far from zero.
    const double k = window.paperPerUnit * kPointsPerMillimetre;
    std::string out;
    cad::AppendPdfPrecise(out, k);
    out += " 0 0 ";
    cad::AppendPdfPrecise(out, k);
    out += ' ';
    cad::AppendPdfPrecise(out, window.left * kPointsPerMillimetre - window.ground.minX * k);
    out += ' ';
    cad::AppendPdfPrecise(out, window.bottom * kPointsPerMillimetre - window.ground.minY * k);
    out += " cm\n";
    return out;
}

// Writes one PDF by reserving object numbers first and filling the objects in as their content
// becomes known. Forms and images go to the file while a page's own content is still being
// gathered in its DeflatedBody, so the two never mix.
class SheetWriter {
public:
    SheetWriter(const SheetRequest& request, cad::SinkBuffer& sink, std::string scratch)
        : request_(request), file_(sink), scratch_(std::move(scratch))
    {
    }

    // Needs at least one page, since the outline takes the first and last of its items. The pages
    // come before the page tree and the outline, which list their object numbers.
    void Write(const std::vector<SheetPage>& pages)
    {
        // These numbers are taken before anything is written because later objects refer to them
        // early: each page names its parent, and forms and pages name the font long before it can
        // be written.
        const int catalog = file_.Reserve();
        const int pagesObject = file_.Reserve();
        const int info = file_.Reserve();
        const int outlines = file_.Reserve();
        font_ = file_.Reserve();
        // The four bytes above 127 in the second line tell programs that the file is binary.
        file_.Put("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");

        // The samples are drawn in paper millimetres, hence the scale of 1.0. Without a drawing
        // samplesForm_ stays 0, which is no usable PDF object number and makes WritePage leave the
        // samples out.
        if (request_.samples.drawing) {
            samplesForm_ = DrawingForm(*request_.samples.drawing, 1.0);
        }
        std::vector<int> pageObjects;
        for (const SheetPage& page : pages) {
            pageObjects.push_back(WritePage(page, pagesObject));
        }

        std::string kids;
        for (const int page : pageObjects) {
            kids += (kids.empty() ? "" : " ") + cad::PdfReference(page);
        }
        file_.Object(pagesObject, "<< /Type /Pages /Kids [" + kids +
                                      "] /Count " + std::to_string(pageObjects.size()) + " >>");
        // The outline: a bookmark per page, named by its sheet.
        std::vector<int> items;
        // All items get their numbers before the first is written, because each one names its
        // successor in /Next.
        for (std::size_t i = 0; i < pages.size(); ++i) {
            items.push_back(file_.Reserve());
        }
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // A page without a name takes the request's title and, if that is empty too, the
            // document's name.
            const std::string title =
                pages[i].name.empty() ? (request_.title.empty() ? request_.document->Name()
                                                                : request_.title)
                                      : pages[i].name;
            std::string item = "<< /Title " + cad::PdfTextString(title) + " /Parent " +
                               cad::PdfReference(outlines) + " /Dest [" +
                               cad::PdfReference(pageObjects[i]) + " /Fit]";
            if (i > 0) {
                item += " /Prev " + cad::PdfReference(items[i - 1]);
            }
            if (i + 1 < items.size()) {
                item += " /Next " + cad::PdfReference(items[i + 1]);
            }
            file_.Object(items[i], item + " >>");
        }
        // The list is flat, so the count is simply that of the items; being positive, it marks the
        // outline as open.
        file_.Object(outlines, "<< /Type /Outlines /First " + cad::PdfReference(items.front()) +
                                   " /Last " + cad::PdfReference(items.back()) + " /Count " +
                                   std::to_string(items.size()) + " >>");
        file_.Object(catalog, "<< /Type /Catalog /Pages " + cad::PdfReference(pagesObject) +
                                  " /Outlines " + cad::PdfReference(outlines) +
                                  " /PageMode /UseOutlines >>");
        const std::string title = request_.title.empty() ? request_.document->Name() : request_.title;
        file_.Object(info, "<< /Title " + cad::PdfTextString(title) +
                               " /Creator (Quillane) /Producer (Quillane) >>");
        // The font comes after all forms and pages, because only then does glyphs_ hold every
        // glyph they use.
        cad::WritePdfFont(file_, font_, glyphs_.glyphs);
        file_.Finish(catalog, info);
    }

private:
    // A form of a drawing's primitives in its own coordinates, with the
    // pens of a scale where a unit takes `paperPerUnit` millimetres.
    int DrawingForm(const cad::BuiltinDocument& drawing, double paperPerUnit)
    {
        // The primitives are walked once: each is turned into content and handed to the body at
        // once, while `used` and `extent` collect what the form's dictionary needs. That
        // dictionary can therefore only be built after the walk.
        cad::DeflatedBody body(scratch_);
        cad::PdfResources used;
        cad::ExtentBuilder extent;
        std::string chunk;
        cad::ForEachPrimitive(drawing.Primitives(),
                              [&](const host::HostPrimitive& primitive, std::int32_t) {
                                  chunk.clear();
                                  extent.Add(primitive);
                                  cad::AppendPdfContent(primitive, chunk, used);
                                  body.Add(chunk);
                              });
        body.Add("\n");
        const std::uint64_t length = body.End();
        const int form = file_.Reserve();
        // Takes drawing units per millimetre, the inverse of the argument: at 0.2 mm per unit, 5
        // units make one paper millimetre.
        cad::ContentResources resources(used, 1.0 / paperPerUnit);
        const std::string dictionary = resources.Dictionary(file_, font_);
        // The form's glyphs join those of the page texts, since both use the one font object
        // written at the end of Write.
        glyphs_.Merge(used);
        const cad::Extent box = extent.Result().value_or(cad::Extent{});
        std::string head = "<< /Type /XObject /Subtype /Form /BBox [";
        // A form is clipped to its /BBox, so one unit is added on each side for what reaches past
        // the extent. A drawing that yields no extent falls back to a default one.
        for (const double v : {box.minX - 1.0, box.minY - 1.0, box.maxX + 1.0, box.maxY + 1.0}) {
            Number(head, v);
            head += ' ';
        }
        head += "] /Resources " + dictionary + " /Filter /FlateDecode";
        file_.Stream(form, head, body, length);
        resources.WriteMarks(file_);
        return form;
    }

    // Finds the form by the exact scale, so pages with the same paperPerUnit share one copy of the
    // legends. Scales that differ even in the last bit get a form each, which costs file size but
    // still draws correctly.
    int LegendForm(double paperPerUnit)
    {
        const auto found = legendForms_.find(paperPerUnit);
        if (found != legendForms_.end()) {
            return found->second;
        }
        const int form = DrawingForm(*request_.document, paperPerUnit);
        legendForms_.emplace(paperPerUnit, form);
        return form;
    }

    // Paints from bottom to top: maps, legends, frame and panel paths, samples, texts. Along the
    // way `xobjects` gathers the name of each form and image used, because a name missing from the
    // page's resources would not draw. Returns the page's object number for the page tree and the
    // outline.
    int WritePage(const SheetPage& page, int parent)
    {
        const MapWindow& w = page.window;
        std::string xobjects;
        cad::DeflatedBody content(scratch_);
        // Round caps and joins are set here for the maps and legends. The window is given in
        // points, as no transform is in force yet, and "re W n" makes it the clip without painting
        // it.
        std::string text = "q 1 J 1 j\n";
        for (const double v : {w.left, w.bottom, w.width, w.height}) {
            Number(text, v * kPointsPerMillimetre);
            text += ' ';
        }
        text += "re W n\n";
        content.Add(text);
        if (page.showsMaps) {
            WriteMaps(page, content, xobjects);
        }
        const int legends = LegendForm(w.paperPerUnit);
        xobjects += " /L " + cad::PdfReference(legends);
        // The first Q drops the drawing transform, the second the clip set at the start of the
        // page; otherwise the frame, labels and panel would be cut off at the map window.
        content.Add("q " + WindowTransform(w) + "/L Do Q\nQ\n");

        // The furniture, in paper millimetres.
        text = "q ";
        cad::AppendPdfPrecise(text, kPointsPerMillimetre);
        text += " 0 0 ";
        cad::AppendPdfPrecise(text, kPointsPerMillimetre);
        text += " 0 0 cm 0 j 0 J\n";
        for (const SheetPath& path : page.paths) {
            Path(text, path);
        }
        // Needs both a place on this page and the form. The millimetre transform is already in
        // force and a sample unit is a millimetre, so a shift is enough.
        if (page.samples && samplesForm_ != 0) {
            text += "q 1 0 0 1 ";
            Number(text, page.samples->offset.x);
            text += ' ';
            Number(text, page.samples->offset.y);
            text += " cm /S Do Q\n";
            xobjects += " /S " + cad::PdfReference(samplesForm_);
        }
        // A filled path may have left its own fill colour behind, and text is painted with the
        // fill colour, so it goes back to black.
        text += "0 g\n";
        for (const SheetText& item : page.texts) {
            Text(text, item);
        }
        text += "Q\n";
        content.Add(text);
        // The body must be ended before it is streamed, as Stream takes its final length.
        const std::uint64_t length = content.End();
        const int contentObject = file_.Reserve();
        file_.Stream(contentObject, "<< /Filter /FlateDecode", content, length);

        const int pageObject = file_.Reserve();
        std::string dictionary = "<< /Type /Page /Parent " + cad::PdfReference(parent) +
                                 " /MediaBox [0 0 ";
        Number(dictionary, page.width * kPointsPerMillimetre);
        dictionary += ' ';
        Number(dictionary, page.height * kPointsPerMillimetre);
        dictionary += "] /Resources << /XObject <<" + xobjects + " >> /Font << /F0 " +
                      cad::PdfReference(font_) + " >> >> /Contents " +
                      cad::PdfReference(contentObject) + " >>";
        file_.Object(pageObject, dictionary);
        return pageObject;
    }

    // Works in the millimetre coordinates set up by WritePage. Colours and width are written
    // before the first point, because PDF allows no such operators between building a path and
    // painting it.
    void Path(std::string& out, const SheetPath& path)
    {
        if (path.points.empty()) {
            return;
        }
        if (path.fill) {
            Colour(out, *path.fill, "rg");
        }
        if (path.width > 0.0) {
            Colour(out, path.colour, "RG");
            Number(out, path.width);
            out += " w\n";
        }
        for (std::size_t i = 0; i < path.points.size(); ++i) {
            Number(out, path.points[i].x);
            out += ' ';
            Number(out, path.points[i].y);
            out += i == 0 ? " m " : " l ";
        }
        if (path.closed) {
            out += "h ";
        }
        // Fill and stroke choose the operator: B for both, f for fill alone, S for stroke alone.
        // With neither, n ends the path unpainted, so that it does not run on into the next one.
        out += path.fill ? (path.width > 0.0 ? "B\n" : "f\n") : (path.width > 0.0 ? "S\n" : "n\n");
    }

    void Text(std::string& out, const SheetText& item)
    {
        // TextWidth is for a height of one, so it is scaled by the height. A text measuring 4.0 at
        // 3 mm is 12 mm wide and, centred, starts 6 mm left of its point.
        const double width = cad::TextWidth(item.text) * item.height;
        double x = item.at.x;
        if (item.align == TextAlign::Centre) {
            x -= width / 2.0;
        } else if (item.align == TextAlign::Right) {
            x -= width;
        }
        out += "BT /F0 ";
        // The height is that of the capitals, while a PDF font size is that of the em, so it is
        // converted.
        Number(out, item.height * cad::kTextEmPerHeight);
        out += " Tf ";
        Number(out, x);
        out += ' ';
        Number(out, item.at.y);
        out += " Td <";
        const cad::PdfFontFile& font = cad::PdfTextFont();
        // The loop has no step of its own: DecodeUtf8 moves `i` on, and must do so for malformed
        // input as well or the loop would not end.
        for (std::size_t i = 0; i < item.text.size();) {
            const auto decoded = DecodeUtf8(item.text, i);
            // Malformed bytes and control characters, line breaks included, show as the
            // replacement character.
            const char32_t c = !decoded || *decoded < 0x20 ? U'\uFFFD' : *decoded;
            const std::uint16_t glyph = font.GlyphOf(c);
            // Records the glyph for the font written at the end. The first character seen for a
            // glyph is kept; glyph 0, which stands for a character the font lacks, is recorded as
            // the replacement character.
            glyphs_.glyphs.emplace(glyph, glyph != 0 ? c : U'\uFFFD');
            cad::AppendHex16(out, glyph);
        }
        out += "> Tj ET\n";
    }

    // The visible reference maps in their drawing order, clipped to the
    // frame (the content's clip), only what reaches it written.
    void WriteMaps(const SheetPage& page, cad::DeflatedBody& content, std::string& xobjects)
    {
        const MapWindow& w = page.window;
        const cad::BuiltinDocument& document = *request_.document;
        // Numbers the images /I0, /I1 and so on. Counting afresh on each page is fine, as the
        // names only hold within that page's resources.
        int picture = 0;
        for (const cad::ReferenceMap& map : document.Maps().Items()) {
            if (!map.visible || !map.data) {
                continue;
            }
            if (map.data->raster) {
                // When it returns an image, Picture has left an open "q ... cm" in the content,
                // and the Do and Q below complete it. On 0 it has written nothing, so nothing may
                // be closed.
                const int image = Picture(*map.data->raster, w, map.opacity, content);
                if (image != 0) {
                    xobjects += " /I" + std::to_string(picture) + ' ' + cad::PdfReference(image);
                    content.Add("/I" + std::to_string(picture) + " Do Q\n");
                    ++picture;
                }
                continue;
            }
            std::string out = "q " + WindowTransform(w);
            Number(out, kMapLineMillimetres / w.paperPerUnit);
            out += " w\n";
            // The colour of the path being built, empty until a line is written. Lines of the same
            // colour in a row share one path and one stroke: for grey, grey, red, the two grey
            // lines are stroked together when red comes.
            std::optional<std::uint32_t> pen;
            for (const maps::MapLayer& layer : map.data->layers) {
                if (!map.LayerShown(layer.name)) {
                    continue;
                }
                for (const maps::MapPolyline& line : layer.lines) {
                    if (line.points.size() < 2 || !Reaches(line, w.ground)) {
                        continue;
                    }
                    const std::uint32_t colour = line.colour.value_or(kMapDefaultColour);
                    if (pen != colour) {
                        if (pen) {
                            out += "S\n";
                        }
                        Colour(out, colour, "RG");
                        pen = colour;
                    }
                    for (std::size_t i = 0; i < line.points.size(); ++i) {
                        Number(out, line.points[i].x);
                        out += ' ';
                        Number(out, line.points[i].y);
                        // A line break after every sixth point keeps the content's lines short.
                        out += i == 0 ? " m " : ((i % 6 == 5) ? " l\n" : " l ");
                    }
                    out += '\n';
                    // Long maps are passed on in pieces of about 64 KiB. The path may still be
                    // open here, so `pen`, not the emptiness of `out`, decides whether a final S
                    // is needed.
                    if (out.size() > (1u << 16)) {
                        content.Add(out);
                        out.clear();
                    }
                }
            }
            out += pen ? "S\nQ\n" : "Q\n";
            content.Add(out);
        }
    }

    // Compares bounding boxes, edges included. A bent line may pass without truly entering the
    // window; the clip then hides it. The line needs at least one point, which the caller has
    // checked.
    static bool Reaches(const maps::MapPolyline& line, const cad::Extent& ground)
    {
        double minX = line.points[0].x, maxX = minX, minY = line.points[0].y, maxY = minY;
        for (const auto& p : line.points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        return minX <= ground.maxX && maxX >= ground.minX && minY <= ground.maxY &&
               maxY >= ground.minY;
    }

    // The part of a raster that the frame shows, as an image of at most
    // kMaxPictureDpi, read strip by strip; leaves "q <placement> cm" in the
    // content for the caller's Do. 0 when the raster does not reach the frame.
    int Picture(const maps::RasterSource& raster, const MapWindow& w, double opacity,
                cad::DeflatedBody& content)
    {
        const maps::RasterInfo& info = raster.Info();
        const auto& t = info.geoTransform;
        // The strip method needs an upright raster, with x growing by column and y falling by row.
        // Rotated, mirrored or NaN transforms take the other way; the negated comparisons are what
        // catch NaN.
        if (t[2] != 0.0 || t[4] != 0.0 || !(t[1] > 0.0) || !(t[5] < 0.0)) {
            return RotatedPicture(raster, w, opacity, content);
        }
        auto column = [&](double x) { return (x - t[0]) / t[1]; };
        auto row = [&](double y) { return (y - t[3]) / t[5]; };
        // The window in source pixels, one pixel wider on each side and cut to the raster. With an
        // origin of 1000 and pixels of 0.5, minX = 1100.2 is column 200.4, so left is 199. Rows
        // count downwards, so maxY gives the top.
        const long long left = std::max<long long>(0, static_cast<long long>(std::floor(column(w.ground.minX))) - 1);
        const long long right = std::min<long long>(info.width, static_cast<long long>(std::ceil(column(w.ground.maxX))) + 1);
        const long long top = std::max<long long>(0, static_cast<long long>(std::floor(row(w.ground.maxY))) - 1);
        const long long bottom = std::min<long long>(info.height, static_cast<long long>(std::ceil(row(w.ground.minY))) + 1);
        if (right <= left || bottom <= top) {
            return 0;
        }
        // Source pixels per output pixel: a whole number, so that strips
        // meet on whole source rows.
        const double pixelMillimetres = t[1] * w.paperPerUnit;
        const double finest = 25.4 / kMaxPictureDpi;
        // The smallest whole factor that keeps the picture within the limit. At 300 dpi a pixel
        // may be no finer than 0.0847 mm, so source pixels of 0.04 mm give 2.12 and thus 3. The
        // small subtraction keeps a ratio that is 2 but for rounding from becoming 3.
        const long long factor = std::max<long long>(1, static_cast<long long>(std::ceil(finest / pixelMillimetres - 1e-9)));
        const long long outWidth = (right - left) / factor;
        const long long outHeight = (bottom - top) / factor;
        if (outWidth <= 0 || outHeight <= 0) {
            return 0;
        }
        // The placed rectangle spans just the source pixels read, outWidth * factor, not right -
        // left, so what the division drops does not stretch the picture.
        const double x0 = t[0] + left * t[1];
        const double x1 = t[0] + (left + outWidth * factor) * t[1];
        const double y0 = t[3] + (top + outHeight * factor) * t[5];
        const double y1 = t[3] + top * t[5];
        Place(content, w, x0, y0, x1, y1);

        cad::DeflatedBody colours(scratch_);
        cad::DeflatedBody alpha(scratch_);
        // An output width of 4000 gives strips of 1048 rows. At least one row is read, however
        // wide the picture, or the loop would not advance.
        const long long stripRows = std::max<long long>(1, kStripPixels / outWidth);
        std::string rgb, a;
        for (long long done = 0; done < outHeight; done += stripRows) {
            const long long rows = std::min(stripRows, outHeight - done);
            const maps::RasterImage strip = raster.ReadWindow(
                static_cast<int>(left), static_cast<int>(top + done * factor),
                static_cast<int>(outWidth * factor), static_cast<int>(rows * factor),
                static_cast<int>(outWidth), static_cast<int>(rows));
            AddPixels(strip, outWidth, rows, opacity, rgb, a);
            colours.Add(rgb);
            alpha.Add(a);
        }
        return ImageObjects(colours, alpha, outWidth, outHeight);
    }

    // A rotated raster: its bounding window at most 300 dpi in one read.
    int RotatedPicture(const maps::RasterSource& raster, const MapWindow& w, double opacity,
                       cad::DeflatedBody& content)
    {
        maps::MapBounds area{w.ground.minX, w.ground.minY, w.ground.maxX, w.ground.maxY};
        // A window 250 mm wide gives 2952 pixels at 300 dpi. The cap of 4096 bounds the single
        // read, so larger windows get a coarser picture.
        const long long outWidth = std::min<long long>(4096, static_cast<long long>(w.width / 25.4 * kMaxPictureDpi));
        const long long outHeight = std::min<long long>(4096, static_cast<long long>(w.height / 25.4 * kMaxPictureDpi));
        const maps::RasterImage image = raster.ReadArea(area, static_cast<int>(outWidth), static_cast<int>(outHeight));
        if (image.width <= 0 || image.height <= 0 || image.bounds.Empty()) {
            return 0;
        }
        // Placed by the bounds the read reports, which need not equal the area asked for.
        Place(content, w, image.bounds.minX, image.bounds.minY, image.bounds.maxX, image.bounds.maxY);
        cad::DeflatedBody colours(scratch_);
        cad::DeflatedBody alpha(scratch_);
        std::string rgb, a;
        AddPixels(image, image.width, image.height, opacity, rgb, a);
        colours.Add(rgb);
        alpha.Add(a);
        return ImageObjects(colours, alpha, image.width, image.height);
    }

    // PDF draws an image into the unit square, so the matrix scales by the rectangle's size in
    // points and moves it to its lower left corner, by the same mapping as WindowTransform. The q
    // stays open for the caller's Do and Q.
    static void Place(cad::DeflatedBody& content, const MapWindow& w, double x0, double y0,
                      double x1, double y1)
    {
        const double k = w.paperPerUnit * kPointsPerMillimetre;
        std::string out = "q ";
        cad::AppendPdfPrecise(out, (x1 - x0) * k);
        out += " 0 0 ";
        cad::AppendPdfPrecise(out, (y1 - y0) * k);
        out += ' ';
        cad::AppendPdfPrecise(out, w.left * kPointsPerMillimetre + (x0 - w.ground.minX) * k);
        out += ' ';
        cad::AppendPdfPrecise(out, w.bottom * kPointsPerMillimetre + (y0 - w.ground.minY) * k);
        out += " cm ";
        content.Add(out);
    }

    // The strip's pixels as RGB and alpha bytes; rows the strip lacks are
    // transparent.
    static void AddPixels(const maps::RasterImage& strip, long long width, long long rows,
                          double opacity, std::string& rgb, std::string& a)
    {
        // Both buffers start at full size, white and transparent. A strip of unexpected size
        // leaves them so, yet still adds its rows; otherwise the image data would be shorter than
        // its /Height says.
        rgb.assign(static_cast<std::size_t>(width * rows * 3), '\xFF');
        a.assign(static_cast<std::size_t>(width * rows), '\0');
        if (strip.width != width || strip.height != rows) {
            return;
        }
        const auto* pixel = strip.pixels.data();
        for (long long i = 0; i < width * rows; ++i) {
            const std::uint32_t p = pixel[i];
            rgb[static_cast<std::size_t>(3 * i)] = static_cast<char>((p >> 16) & 0xFF);
            rgb[static_cast<std::size_t>(3 * i + 1)] = static_cast<char>((p >> 8) & 0xFF);
            rgb[static_cast<std::size_t>(3 * i + 2)] = static_cast<char>(p & 0xFF);
            // The top byte is the pixel's own alpha, scaled by the map's opacity: 255 at 0.5
            // becomes 128. An opacity outside 0 to 1 would not fit the byte.
            a[static_cast<std::size_t>(i)] =
                static_cast<char>(std::lround(((p >> 24) & 0xFF) * opacity));
        }
    }

    // Writes the colours and, as their soft mask, the alpha. Width and height must match what was
    // added, three colour bytes and one alpha byte per pixel. The mask's number is reserved first
    // because the image names it; callers only need the image's.
    int ImageObjects(cad::DeflatedBody& colours, cad::DeflatedBody& alpha, long long width,
                     long long height)
    {
        const std::uint64_t colourLength = colours.End();
        const std::uint64_t alphaLength = alpha.End();
        const int image = file_.Reserve();
        const int mask = file_.Reserve();
        const std::string size =
            " /Width " + std::to_string(width) + " /Height " + std::to_string(height);
        file_.Stream(image,
                     "<< /Type /XObject /Subtype /Image" + size +
                         " /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask " +
                         cad::PdfReference(mask) + " /Filter /FlateDecode",
                     colours, colourLength);
        file_.Stream(mask,
                     "<< /Type /XObject /Subtype /Image" + size +
                         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
                     alpha, alphaLength);
        return image;
    }

    // Held by reference, so the request and the document it points to must outlive the writer.
    const SheetRequest& request_;
    cad::ObjectWriter file_;
    std::string scratch_;
    int font_ = 0;
    int samplesForm_ = 0;
    std::map<double, int> legendForms_;
    // The glyphs of all forms and texts so far, each with its character.
    cad::PdfResources glyphs_;
};

} // namespace

// An empty list is refused before the output is opened, which also gives SheetWriter the page its
// outline needs.
void WriteSheetsPdf(const SheetRequest& request, const std::vector<SheetPage>& pages,
                    const std::string& path)
{
    if (pages.empty()) {
        throw std::runtime_error(path + ": no sheet to write");
    }
    // Scratch data goes to the target's own folder. A bare name such as "map.pdf" has no parent
    // path, so the current folder is used.
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) {
        folder = ".";
    }
    AtomicFileWriter file(path);
    {
        FileSink sink(file);
        cad::SinkBuffer buffer(sink);
        SheetWriter writer(request, buffer, folder);
        writer.Write(pages);
        // What the buffer still holds must reach the file before Commit. If anything above throws,
        // Commit is not reached.
        buffer.Flush();
    }
    file.Commit();
}

} // namespace quillane::sheet
