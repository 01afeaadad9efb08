// Reading existing lines from a CAD or GIS file (DXF, GeoJSON, GeoPackage,
// Shapefile and whatever else the map reader reads) as lines to pick, so
// that a legend can be drawn along boundaries that are already drawn.
#pragma once

#include "along/AlongFeatures.h"
#include "along/KindRules.h"
#include "app/cli/LegendDrawing.h"
#include "maps/MapData.h"
#include "maps/MapSource.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillane::maps {
class LineSink;
class MapLines;
} // namespace quillane::maps

namespace quillane::cli {

struct AlongLines {
    // One line per line string, ring of a polygon or part of a collection,
    // its vertices in order (a ring ends on its first vertex again), 2-D.
    std::vector<LineToPick> lines;
    // Features that gave no line: points, texts, and lines whose vertices
    // are all one position.
    int passedOver = 0;
    // The file's reference system; empty when it names none.
    maps::MapCrs crs;
    // Where the file's drawable content lies, in its own coordinates (those
    // of `target` when it was transformed).
    maps::MapBounds bounds;
};

// True when the build can read such files (it was built with GDAL).
bool AlongReadingAvailable();

// How many lines a file gave and how many of its features gave none.
struct AlongCount {
    std::size_t lines = 0;
    std::size_t passedOver = 0;
};

// A file of lines opened for a run: its reference system is known before
// its lines are read, so that a run settles its unit (and refuses a map it
// cannot draw) before it draws anything, and the file is opened once.
//
// With `layers` not empty, only the features of those layers are read: for
// a DXF the entity's layer, for a GIS format the name of the dataset's
// layer. `source` says whether `path` must be a plain local file (the
// default) or may be any source the reader opens. With `target` not empty,
// coordinates in another system are transformed into it as they are read.
// Opening throws CommandError naming the file when it cannot be read or
// transformed, or when the build has no GDAL; reading its lines throws
// when it holds no line (on those layers) or a line with more vertices
// than one legend line takes.
// What a run does with a file's features before they become lines: the
// kind of each (from `kinds`, whose attribute `field` is read), the side
// of its areas, and whether the areas of one kind are merged. Without
// `kinds`, every feature is drawn in the run's kind, its areas on the
// inside, merged.
struct AlongReading {
    std::string field;
    along::KindRules* kinds = nullptr;
    along::Side side = along::Side::Inside;
    bool merge = true;
    std::vector<std::string> kindNames;
};

class AlongFile {
public:
    AlongFile(std::string path, maps::MapSource source = maps::MapSource::LocalFile,
              maps::MapCrs target = {}, AlongReading reading = {});
    ~AlongFile();
    AlongFile(AlongFile&&) noexcept;
    AlongFile& operator=(AlongFile&&) noexcept;

    const std::string& Path() const { return path_; }
    // The file's reference system; empty when it names none.
    const maps::MapCrs& Crs() const { return crs_; }
    // Closes the file until its lines are read, when it is opened again: for
    // a run of more files than are best held open at once.
    void Release();

    // Its lines, handed to `take` one by one as they are read, so that they
    // can be drawn while the rest of the file is read: one line per line
    // string, ring of a polygon or part of a collection, its vertices in
    // order (a ring ends on its first vertex again), 2-D, layer by layer in
    // the order each first appears. `take` returns false to stop the
    // reading (the count is then of what was read); a line with too many
    // vertices throws at its place among the lines. Once.
    AlongCount Stream(const std::vector<std::string>& layers,
                      const std::function<bool(LineToPick&& line)>& take);
    // The same lines all at once, with where the whole file's content lies.
    // Once, instead of Stream.
    AlongLines ReadWhole(const std::vector<std::string>& layers);

private:
    // The lines into `sink`, the file opened again if it was released.
    void Read(maps::LineSink& sink);

    std::string path_;
    maps::MapSource source_;
    maps::MapCrs target_;
    AlongReading reading_;
    maps::MapCrs crs_;
    std::unique_ptr<maps::MapLines> lines_;
};

// Every line of the file at `path`: AlongFile's ReadWhole.
AlongLines ReadAlongFile(const std::string& path, const std::vector<std::string>& layers,
                         maps::MapSource source = maps::MapSource::LocalFile,
                         const maps::MapCrs& target = {});

} // namespace quillane::cli
