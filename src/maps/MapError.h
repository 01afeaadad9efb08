// Why a map could not be opened: a code a front end can act on, the path,
// and the reason in English (what()) and in Japanese (for the window).
#pragma once

#include "base/Message.h"
#include "maps/MapBudget.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillane::maps {

enum class MapProblem {
    None,
    NotAvailable,     // the build has no map reader
    NotFound,         // no such file
    Folder,           // a folder, not a file
    Device,           // a device file (/dev/zero)
    Pipe,             // a FIFO or socket
    NotRegularFile,   // anything else that is not a regular file
    VirtualFile,      // a GDAL virtual file name (/vsicurl/..., /vsizip/...)
    Url,              // http://..., ftp://...
    ConnectionString, // a data source name (PG:..., WFS:...) or inline XML
    ReferringFormat,  // a format that names other sources (VRT, WMS, ...)
    Unreadable,       // no reader takes it: unknown or damaged
    ReadFailed,       // it broke off while being read
    WriteFailed,      // an output that could not be written
    NoLayers,         // it holds nothing to draw
    NotGeoreferenced, // a raster that cannot be placed
    CannotTransform,  // its reference system cannot be turned into the drawing's
    TooLarge,         // it holds more than a map is read to (maps/MapBudget.h)
    NoField,          // a layer without the attribute asked for (detail: the field)
};

class MapError : public std::runtime_error, public MessageCarrier {
public:
    // `detail`: the reader's own reason, or for CannotTransform the two
    // systems ("EPSG:4326 -> EPSG:6677: reason"); for TooLarge the limit
    // passed, given as `limit` (the detail is then its English).
    MapError(MapProblem problem, std::string path, std::string detail = {}, MapLimit limit = {});

    MapProblem Problem() const { return problem_; }
    const std::string& Path() const { return path_; }
    const std::string& Detail() const { return detail_; }
    // "PATH: reason (detail)", as what() says it.
    std::string EnglishText() const { return what(); }
    // "PATH：理由（detail）", for the desktop program's messages.
    std::string JapaneseText() const;

private:
    MapError(MapProblem problem, std::string path, std::string detail, Message said);

    MapProblem problem_;
    std::string path_;
    std::string detail_;
};

// A reader's own reason as a user may read it: without the place in the
// map library's sources that some of its messages start with, its advice
// on settings of its own, and libtiff's function names. MapError keeps its
// detail so.
std::string ReaderDetail(const std::string& detail);

// The reason alone, without path and detail.
Message ReasonMessage(MapProblem problem);
std::string EnglishReason(MapProblem problem);
std::string JapaneseReason(MapProblem problem);

// "more than N features": the limit a map passed, the detail of
// MapProblem::TooLarge.
Message PassedLimit(MapLimit limit);

} // namespace quillane::maps
