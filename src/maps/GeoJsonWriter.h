// GeoJSON files written by the program itself, without a map library: one
// FeatureCollection holding every feature (lines, arcs as lines, marks and
// texts as points) in the order they come, laid out as GIS programs write
// it, so that a GeoJSON output works in any build.
#pragma once

#include "maps/MapWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillane {
class AtomicFileWriter;
}

namespace quillane::maps {

// A GeoJSON file made as its features come, in pieces. The features are
// formatted as they come into an unnamed scratch file beside the output;
// what is known only at the end (the layers' names, the arcs' tolerance at
// the drawing's scale) is held there as a place to fill, so that what is
// kept in memory does not grow with the pieces. Finish writes the file
// whole or not at all (base/FileOutput.h), through a temporary file made
// with the stream, so that a file that cannot be written is refused before
// any feature is made; until then, and after any failure, the file is as
// it was.
//
// Throws std::runtime_error naming the file: when its folder takes no
// scratch file or the file cannot be written ("cannot write PATH: ..."), a
// coordinate or size that is not a finite number ("PATH holds a value that
// is not a finite number"), text that is not UTF-8 ("PATH holds text that
// is not valid UTF-8").
class GeoJsonStream {
public:
    GeoJsonStream(std::string path, MapCrs crs);
    ~GeoJsonStream();
    GeoJsonStream(const GeoJsonStream&) = delete;
    GeoJsonStream& operator=(const GeoJsonStream&) = delete;

    // The next features. An attribute's layer name, where it is empty, is
    // looked up at Finish; an arc becomes a line within the tolerance given
    // there. A piece that throws leaves nothing of itself: the stream goes
    // on from the features before it.
    void Add(const FeatureSet& piece);
    // The layers' names (number to name; a layer not listed has none) and
    // the arcs' tolerance (map units); writes the file.
    void Finish(const std::vector<std::pair<std::int32_t, std::string>>& layerNames,
                double arcTolerance);

private:
    void Append(const FeatureSet& piece);
    void Flush();
    [[noreturn]] void Fail(const char* what) const;

    std::string path_;
    MapCrs crs_;
    std::unique_ptr<AtomicFileWriter> file_;
    int scratch_ = -1;
    std::uint64_t scratchBytes_ = 0;
    std::uint64_t features_ = 0;
    std::string body_;
};

// Writes `layers` (their attributes' layer names filled) to `path` whole or
// not at all; throws as GeoJsonStream.
void WriteGeoJson(const std::string& path, const FeatureSet& layers);

// The collection's "crs" member stating `crs` ({ "type": "name", ... } with
// the system's URN), empty for a system without an authority's code, which
// the format cannot name.
std::string GeoJsonCrsMember(const MapCrs& crs);

} // namespace quillane::maps
