// Patterns of the pattern file made into host primitives.
#include "definitions/clsPattern.h"
#include "base/Message.h"

#include "definitions/DefinitionText.h"

#include "base/NumberFormat.h"

#include <algorithm>

#include <string>

namespace quillane::definitions {

namespace {

// A radius or a size as written, refused when negative: the drawing could
// hold it, but not read it back.
double NotNegative(const DefinitionEntry& entry, double value, int field, MessageId what)
{
    if (value < 0.0) {
        entry.Fail(Message(what, {field, FormatNumber(value)}));
    }
    return value;
}

// A pattern has one width, and a later "W" entry replaces an earlier one; a
// key that goes on from its "W" with other than ASCII letters and digits
// ("Wメモ") is a note about it for the reader of the file, not a width.
bool IsWidthKey(std::string_view key)
{
    return !key.empty() && key.front() == 'W' &&
           std::all_of(key.begin() + 1, key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

} // namespace

// The pattern names are taken once here, and Has, Count and Item answer from that list. HasWidth
// and GetPattern go back to the file through ini_ on each call, so a section added later is found
// by them but not by Has until the path is set again.
void clsPattern::SetPatternFilePath(std::string FilePath)
{
    sections_.Read(ini_, std::move(FilePath));
}

bool clsPattern::Has(std::string_view Name) const
{
    // Matched as the file's reads match it, so that a name that GetPattern
    // reads is never said to be missing.
    return ini_.HasSection(Name);
}

bool clsPattern::HasWidth(std::string_view Name) const
{
    std::vector<std::string> keys;
    ini_.GetKeyNames(Name, keys);
    return std::any_of(keys.begin(), keys.end(), IsWidthKey);
}

std::int32_t clsPattern::Count() const
{
    return sections_.Count();
}

const std::string& clsPattern::Item(std::int32_t Num) const
{
    return sections_.Item(Num);
}

double clsPattern::GetPattern(std::string_view Name,
                              std::vector<std::shared_ptr<host::HostPrimitive>>& colPrim)
{
    const double f = dMag_ * dScale_ / 100.0;
    double width = 0.0;
    std::vector<std::string> keys;
    ini_.GetKeyNames(Name, keys);

    // Built apart and handed over whole, so that a bad entry leaves the
    // caller's list as it was.
    std::vector<std::shared_ptr<host::HostPrimitive>> made;
    const std::string* widthKey = nullptr;
    for (const std::string& key : keys) {
        if (key.empty()) {
            continue;
        }
        const DefinitionEntry entry{ini_, Name, key};
        const auto at = [&](double value) { return entry.Scaled(value, f); };
        switch (key.front()) {
        case 'W':
            // Only the width in force, the last, is read.
            if (IsWidthKey(key)) {
                widthKey = &key;
            }
            break;
        case 'P': {
            const auto v = entry.Numbers(0, true, MessageId::ElementPolyline);
            host::HostPointList points;
            points.Reserve(v.size() / 2);
            for (std::size_t i = 0; i < v.size(); i += 2) {
                points.Add(at(v[i]), at(v[i + 1]));
            }
            auto polyline = factory_.NewPolyline();
            polyline->Build(0, points);
            made.push_back(std::move(polyline));
            break;
        }
        case 'L': {
            const auto v = entry.Numbers(4, false, MessageId::ElementLine);
            auto line = factory_.NewLine();
            line->StartPoint().SetX(at(v[0]));
            line->StartPoint().SetY(at(v[1]));
            line->EndPoint().SetX(at(v[2]));
            line->EndPoint().SetY(at(v[3]));
            made.push_back(std::move(line));
            break;
        }
        case 'C': {
            const auto v = entry.Numbers(3, false, MessageId::ElementCircle);
            auto circle = factory_.NewCircle();
            circle->Center().SetX(at(v[0]));
            circle->Center().SetY(at(v[1]));
            circle->SetRadius(at(NotNegative(entry, v[2], 3, MessageId::RadiusNegative)));
            made.push_back(std::move(circle));
            break;
        }
        case 'A': {
            const auto v = entry.Numbers(7, false, MessageId::ElementArc);
            auto arc = factory_.NewArc();
            arc->Center().SetX(at(v[0]));
            arc->Center().SetY(at(v[1]));
            arc->StartPoint().SetX(at(v[2]));
            arc->StartPoint().SetY(at(v[3]));
            arc->EndPoint().SetX(at(v[4]));
            arc->EndPoint().SetY(at(v[5]));
            arc->SetRadius(at(NotNegative(entry, v[6], 7, MessageId::RadiusNegative)));
            made.push_back(std::move(arc));
            break;
        }
        case 'R': {
            const auto v = entry.Numbers(3, false, MessageId::ElementMark);
            auto mark = factory_.NewMark();
            const host::HostPoint position(at(v[0]), at(v[1]));
            mark->Place(0, position, at(NotNegative(entry, v[2], 3, MessageId::MarkSizeNegative)),
                        "");
            made.push_back(std::move(mark));
            break;
        }
        default:
            // Only these upper-case letters name an element; every other key
            // (lower case included) is a note for the reader of the file.
            break;
        }
    }
    if (widthKey) {
        const DefinitionEntry entry{ini_, Name, *widthKey};
        const std::int32_t w = entry.WholeNumber();
        if (w <= 0) {
            entry.Fail(Message(MessageId::WidthNotPositive, {w}));
        }
        width = entry.Scaled(w, f);
    }
    colPrim.insert(colPrim.end(), made.begin(), made.end());
    return width;
}

} // namespace quillane::definitions
