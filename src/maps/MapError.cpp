/*
 * Turns a MapProblem, the reader's own detail and a passed limit into one Message, from which the
 * English and the Japanese text are both taken. The public MapError constructor cleans the detail,
 * builds that Message and hands it to the private constructor, which fills what() from its English
 * and keeps the Message itself for JapaneseText. The free functions give the same reasons without
 * a path or detail.
 */
#include "maps/MapError.h"

#include <regex>

namespace quillane::maps {

namespace {

// A reason that only plain files on this computer are opened for.
Message LocalOnly(MessageId reason)
{
    return Message(reason, {Message(MessageId::MapLocalOnly)});
}

// A passed limit takes precedence over the detail text; with neither, the argument is
// MessageId::Nothing, so MapFailed is given three arguments in every case.
Message DetailOf(const std::string& detail, MapLimit limit)
{
    if (limit) {
        return Message(MessageId::MapDetail, {PassedLimit(limit)});
    }
    if (!detail.empty()) {
        return Message(MessageId::MapDetail, {detail});
    }
    return Message(MessageId::Nothing);
}

} // namespace

Message ReasonMessage(MapProblem problem)
{
    // There is no default label, so a compiler that checks enum switches can point out a new
    // MapProblem left out here; such a value would get the general reason after the switch.
    switch (problem) {
    case MapProblem::None:
        return Message(MessageId::MapNone);
    case MapProblem::NotAvailable:
        return Message(MessageId::MapNotAvailable);
    case MapProblem::NotFound:
        return Message(MessageId::MapNotFound);
    case MapProblem::Folder:
        return LocalOnly(MessageId::MapFolder);
    case MapProblem::Device:
        return LocalOnly(MessageId::MapDevice);
    case MapProblem::Pipe:
        return LocalOnly(MessageId::MapPipe);
    case MapProblem::NotRegularFile:
        return LocalOnly(MessageId::MapNotRegularFile);
    case MapProblem::VirtualFile:
        return LocalOnly(MessageId::MapVirtualFile);
    case MapProblem::Url:
        return LocalOnly(MessageId::MapUrl);
    case MapProblem::ConnectionString:
        return LocalOnly(MessageId::MapConnectionString);
    case MapProblem::ReferringFormat:
        return LocalOnly(MessageId::MapReferringFormat);
    case MapProblem::Unreadable:
        return Message(MessageId::MapUnreadable);
    case MapProblem::ReadFailed:
        return Message(MessageId::MapReadFailed);
    case MapProblem::WriteFailed:
        return Message(MessageId::MapWriteFailed);
    case MapProblem::NoLayers:
        return Message(MessageId::MapNoLayers);
    case MapProblem::NotGeoreferenced:
        return Message(MessageId::MapNotGeoreferenced);
    case MapProblem::CannotTransform:
        return Message(MessageId::MapCannotTransform);
    case MapProblem::TooLarge:
        return Message(MessageId::MapTooLarge);
    case MapProblem::NoField:
        return Message(MessageId::MapNoField);
    }
    return Message(MessageId::MapCannotBeOpened);
}

std::string EnglishReason(MapProblem problem)
{
    return ReasonMessage(problem).English();
}

std::string JapaneseReason(MapProblem problem)
{
    return ReasonMessage(problem).Japanese();
}

// The patterns are static because building a std::regex is costly: they are made on the first call
// and shared by later ones. Text that matches none of them loses only its outer spaces.
std::string ReaderDetail(const std::string& detail)
{
    // "./ogr/ogrsf_frmts/dxf/ogrdxflayer.cpp, 3367: error at line 5 of
    // FILE": where in its sources the library noticed the fault.
    static const std::regex sourceLine(R"((^|\s)[^\s,]*\.(cpp|cc|cxx|c|h)\s*,\s*\d+\s*:\s*)");
    // "Set SHAPE_RESTORE_SHX config option to YES to restore or create it.":
    // a setting of the library's that the programs do not offer.
    static const std::regex option(R"(\s*Set [A-Z0-9_]+ config option to [A-Za-z0-9]+[^.]*\.)");
    // "TIFFReadDirectory:Failed to read ...": libtiff's function.
    static const std::regex tiffFunction(R"(\b_?TIFF[A-Za-z]+:\s*)");
    // "$1" puts back the white space matched before the source path, so words on either side are
    // not joined: "a.cpp, 12: bad ring" becomes "bad ring", and "open a.cpp, 12: bad ring" becomes
    // "open bad ring".
    std::string cleaned = std::regex_replace(detail, sourceLine, "$1");
    cleaned = std::regex_replace(cleaned, option, "");
    cleaned = std::regex_replace(cleaned, tiffFunction, "");
    // When nothing but spaces is left, `first` is npos and the result is empty, which DetailOf
    // then treats as no detail.
    const auto first = cleaned.find_first_not_of(' ');
    const auto last = cleaned.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : cleaned.substr(first, last - first + 1);
}

Message PassedLimit(MapLimit limit)
{
    return Message(MessageId::MapLimit, {limit.count, Message(limit.what)});
}

// `path` is copied rather than moved, since it is used again in the Message and the order in which
// arguments are evaluated is not fixed.
MapError::MapError(MapProblem problem, std::string path, std::string detail, MapLimit limit)
    : MapError(problem, path, limit ? PassedLimit(limit).English() : ReaderDetail(detail),
               Message(MessageId::MapFailed,
                       {path, ReasonMessage(problem), DetailOf(ReaderDetail(detail), limit)}))
{
}

// Bases are initialised in the order the class lists them, so runtime_error reads said.English()
// before `said` is moved into MessageCarrier. Swapping the two bases would read a moved-from
// Message.
MapError::MapError(MapProblem problem, std::string path, std::string detail, Message said)
    : std::runtime_error(said.English()), MessageCarrier(std::move(said)), problem_(problem),
      path_(std::move(path)), detail_(std::move(detail))
{
}

std::string MapError::JapaneseText() const
{
    return Said().Japanese();
}

} // namespace quillane::maps
