// Drawings of the built-in host saved as JSON and loaded back: the format
// "quillane-drawing", version 1, that tests and scripts read.
#pragma once

#include "cad/model/BuiltinHost.h"
#include "cad/stream/DrawingStream.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillane::cad {

// The format's name and version, as a drawing file's "format" and
// "version" say them: written as they are, and the only ones read.
inline constexpr std::string_view kDrawingFormatName = "quillane-drawing";
inline constexpr int kDrawingFormatVersion = 1;

// JSON that is not a drawing this program can load. The message names the
// source, where in the drawing the fault lies (such as
// "documents[0].primitives[2].members[1].start") and what is wrong.
class DrawingFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The drawings as one JSON text: every document of the host in the order
// they were opened, each with its name, scale, current layer, named layers
// and primitives (with the operation name each was added under). Numbers
// are written in the shortest form that reads back to the same double, so
// integral values come out as "10", not "10.0".
//
// Throws std::runtime_error when a drawing holds something JSON cannot carry:
// a coordinate that is not a finite number, text that is not UTF-8.
//
// A document's reference maps, grid and reference system are written where
// it has them; map paths relative to `folder` (the folder of the file the
// JSON goes into) when one is given.
std::string DrawingToJson(const BuiltinHost& host, const std::filesystem::path& folder = {});
std::string DrawingToJson(const std::vector<std::shared_ptr<BuiltinDocument>>& documents,
                          const std::filesystem::path& folder = {});

// What made a legend line as the drawing's JSON has it under "legend"
// ({"kind": ..., "points": [[x, y], ...], "curve": ..., "mag": ...,
// "dir": ...}), for the hosts that keep it elsewhere (a GIS layer's field).
std::string LegendSourceJson(const host::LegendSource& source);

// How deep values may nest in a drawing's JSON: a group inside a group takes
// two levels (the group and its members), and the drawings this program
// writes reach six or seven.
inline constexpr int kMaxJsonDepth = 256;

// A drawing larger than a drawing file that is read: not written. The
// writer of a file puts the file's name in front.
class DrawingTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest drawing file that is read, and written, in bytes (4 GiB: a
// legend line at the limit of its primitives writes about 150 MiB, 2,000
// lines along a map about 350 MiB); opening one takes about twice its size
// in memory, the file's bytes and the drawing. A drawing that would be
// larger is not written, so that every drawing written opens again.
inline constexpr std::uint64_t kMaxDrawingFileBytes = std::uint64_t{4} << 30;

// The limit in force: kMaxDrawingFileBytes, lowered to N MiB where the
// variable QUILLANE_DRAWING_LIMIT_MIB says so (for the tests that reach
// it with a small drawing).
std::uint64_t DrawingFileLimit();

// The bytes of a drawing file. Throws DrawingFormatError naming the file
// when it cannot be read, is not a regular file (a folder, a pipe, a
// device), or is larger than DrawingFileLimit().
std::string ReadDrawingFile(const std::string& path);

// The same text handed to `out` as it is made (flushed at the end).
void WriteDrawingsJson(const std::vector<std::shared_ptr<BuiltinDocument>>& documents,
                       SinkBuffer& out, const std::filesystem::path& folder = {});

// A file of one drawing named `name`, made as its primitives come
// (cad/stream/DrawingStream.h), its body kept aside in `scratchFolder` beyond a
// bound (in memory without one): byte for byte what DrawingToJson gives for
// that drawing alone.
std::unique_ptr<DrawingStream> MakeJsonStream(std::optional<std::string> scratchFolder,
                                              std::string name);

// Loads every document of `json` into `host` as new drawings, in order; the
// last one becomes the active drawing. The whole text is checked before any
// drawing is opened, so a fault leaves the host as it was; values nested
// deeper than kMaxJsonDepth are refused. `source` (a file
// name) leads every error message. Returns the drawings opened.
//
// Reference maps are opened as they are loaded, relative paths from
// `folder` (the drawing file's folder; the working folder when empty). A
// map that cannot be opened, or whose path is no plain local file, never
// stops the drawing from opening: it stays in the drawing's maps with its
// problem (ReferenceMaps::Problems) for the front end to report.
//
// Throws DrawingFormatError.
std::vector<std::shared_ptr<BuiltinDocument>>
LoadDrawingJson(BuiltinHost& host, std::string_view json, std::string_view source = "drawing",
                const std::filesystem::path& folder = {});

} // namespace quillane::cad
