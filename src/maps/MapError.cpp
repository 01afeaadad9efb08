#include "maps/MapError.h"

namespace quillane::maps {

namespace {

// A reason that only plain files on this computer are opened for.
Message LocalOnly(MessageId reason)
{
    return Message(reason, {Message(MessageId::MapLocalOnly)});
}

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

Message PassedLimit(MapLimit limit)
{
    return Message(MessageId::MapLimit, {limit.count, Message(limit.what)});
}

MapError::MapError(MapProblem problem, std::string path, std::string detail, MapLimit limit)
    : MapError(
          problem, path, limit ? PassedLimit(limit).English() : detail,
          Message(MessageId::MapFailed, {path, ReasonMessage(problem), DetailOf(detail, limit)}))
{
}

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
