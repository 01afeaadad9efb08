// The files a run reads, so that none of its outputs replaces one of them.
//
// A user who writes `--out forest.gpkg` beside `--along forest.gpkg`, or
// exports a drawing's DXF over the DXF beneath it, would lose the map the
// legends are drawn from. Every command and the desktop program list their
// inputs here and ask, before anything is drawn, whether an output would
// write over one. Two names are one file when they reach the same device
// and inode (symbolic links followed, hard links alike); an output writes
// every file that cad::FilesWrittenBy names (a Shapefile's companions and
// its _marks and _texts layers), and a map is read from every companion its
// reader takes (a Shapefile's .dbf and .shx, a raster's world file and
// .prj).
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quillane::cad {

class BuiltinDocument;

enum class InputRole {
    AlongMap,     // a map that legends are drawn along (--along)
    ReferenceMap, // a map beneath a drawing
    Points,       // a points file
    Script,       // a replay script
    Definitions,  // Pattern.ini, Combination.ini, ZudeVava.ini
    Drawing,      // the drawing file that an export is made from
};

// An output that would write over an input.
struct OutputClash {
    std::string output;     // the output as given
    std::string outputFile; // the file it would write (output, or a companion)
    std::string input;      // the input as given
    std::string inputFile;  // the file of it that is the same (input, or a companion)
    InputRole role = InputRole::AlongMap;

    // One line naming both: "--out a.shp: it would replace a_marks.shp, the
    // --along map a_marks.shp; an output never replaces an input of the run".
    std::string EnglishText(const std::string& option = "--out") const;
    // The same for the window, in Japanese.
    std::string JapaneseText() const;
};

class RunInputs {
public:
    // Notes `path` (and, for a map, its companions) as read by the run; a
    // file that does not exist is passed over (its reader refuses it).
    void Add(InputRole role, const std::string& path);
    // The three definition files of a run; an empty name is passed over.
    void AddDefinitions(const std::string& pattern, const std::string& combination,
                        const std::string& settings);
    // Every reference map of `document`, as it was opened.
    void AddReferenceMaps(const BuiltinDocument& document);

    // The first input that writing `output` would replace; none for "-" and
    // for an output none of whose files exists yet.
    std::optional<OutputClash> ClashOf(const std::string& output) const;
    // Whether `output` would write over an input.
    bool Clashes(const std::string& output) const { return ClashOf(output).has_value(); }

private:
    struct File {
        dev_t device;
        ino_t inode;
        std::string path;  // the file itself
        std::string input; // as the input was given
        InputRole role;
    };
    std::vector<File> files_;
};

} // namespace quillane::cad
