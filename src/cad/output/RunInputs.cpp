/*
 * Tells whether an output of a run would overwrite a file the run reads, comparing files by device
 * and inode instead of by name. The Add methods look up each input on disk, with the companions of
 * a map, and append those that exist to files_. ClashOf looks up each file an output would write
 * and searches that list; the first match becomes an OutputClash, which words itself in English or
 * Japanese. Inputs have to be added before the question is asked, since an answer covers only what
 * files_ holds by then.
 */
#include "cad/output/RunInputs.h"

#include "cad/model/BuiltinDocument.h"
#include "cad/output/DrawingOutput.h"
#include "cad/refmaps/ReferenceMaps.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <sys/stat.h>

namespace quillane::cad {

namespace {

// The files beside a map that its reader takes as part of it: a
// Shapefile's (or a lone .dbf table's) companions, a raster's world file,
// projection and overviews, and what GDAL keeps beside any file it reads.
// They replace the map's extension; GDAL looks for either case.
constexpr std::array<std::string_view, 19> kCompanionExtensions{
    ".shp", ".shx", ".dbf",  ".prj", ".cpg",  ".qix", ".sbn",  ".sbx", ".qpj", ".cst",
    ".wld", ".tfw", ".tifw", ".jgw", ".jpgw", ".pgw", ".pngw", ".tab", ".dat"};
// And these follow the map's whole name.
constexpr std::array<std::string_view, 5> kAddedSuffixes{".aux.xml", ".ovr", ".msk", ".xml",
                                                         ".wld"};

// The lambda takes unsigned char because std::toupper is undefined for negative values other than
// EOF.
std::string Upper(std::string_view text)
{
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// `path` and the companions of a map at `path` (which need not exist).
std::vector<std::string> MapFilesOf(const std::string& path)
{
    // The map itself comes first, so that it is noted ahead of its companions and a clash with it
    // is reported under its own name, even though its extension may produce the same name again
    // below.
    std::vector<std::string> files{path};
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: "maps.v2/forest" has no extension and is
    // its own stem, while "maps.v2/forest.shp" gives "maps.v2/forest".
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? path
                                 : path.substr(0, dot);
    for (const std::string_view extension : kCompanionExtensions) {
        files.push_back(stem + std::string(extension));
        files.push_back(stem + Upper(extension));
    }
    for (const std::string_view suffix : kAddedSuffixes) {
        files.push_back(path + std::string(suffix));
    }
    return files;
}

// The return after the switch serves only a value outside the enumeration.
std::string_view RoleText(InputRole role)
{
    switch (role) {
    case InputRole::AlongMap:
        return "the --along map";
    case InputRole::ReferenceMap:
        return "the reference map";
    case InputRole::Points:
        return "the points file";
    case InputRole::Script:
        return "the script";
    case InputRole::Definitions:
        return "the definition file";
    case InputRole::Drawing:
        return "the drawing";
    }
    return "the input";
}

std::string_view JapaneseRoleText(InputRole role)
{
    switch (role) {
    case InputRole::AlongMap:
        return "沿わせる地図";
    case InputRole::ReferenceMap:
        return "参照図";
    case InputRole::Points:
        return "点のファイル";
    case InputRole::Script:
        return "スクリプト";
    case InputRole::Definitions:
        return "定義ファイル";
    case InputRole::Drawing:
        return "図面ファイル";
    }
    return "入力";
}

} // namespace

// With output forest.dbf and the --along map forest.shp, the file hit is a companion of the input,
// so the line reads "--out forest.dbf: it is forest.dbf of the --along map forest.shp; ...".
std::string OutputClash::EnglishText(const std::string& option) const
{
    const std::string what = std::string(RoleText(role)) + " " + input;
    const std::string part = inputFile == input ? what : inputFile + " of " + what;
    // An empty outputFile counts as the output itself. When the files on both sides are
    // companions, only the input's file is named.
    const std::string clash =
        outputFile == output || outputFile.empty()
            ? "it is " + part
            : "it would replace " + (inputFile == input ? outputFile + ", " + what : part);
    return option + " " + output + ": " + clash + "; an output never replaces an input of the run";
}

// Takes no option name, and unlike the English text it names the input's side alone when a
// companion of the output is what clashes.
std::string OutputClash::JapaneseText() const
{
    const std::string what = std::string(JapaneseRoleText(role)) + " " + input;
    const std::string part = inputFile == input ? what : what + " の " + inputFile;
    const std::string clash = outputFile == output || outputFile.empty()
                                  ? "これは" + part + " です"
                                  : "書き出すと" + part + " が置き換わります";
    return output + ": " + clash +
           "。読んでいるファイルには書き出しません。別の名前を指定してください";
}

void RunInputs::Add(InputRole role, const std::string& path)
{
    // "-" is no file name here, so there is nothing on disk to protect.
    if (path.empty() || path == "-") {
        return;
    }
    // Only maps are widened to companions; an input of another role is noted as its single path.
    const bool map = role == InputRole::AlongMap || role == InputRole::ReferenceMap;
    for (const std::string& file : map ? MapFilesOf(path) : std::vector<std::string>{path}) {
        struct stat status {};
        // stat follows symbolic links, so what is noted is the file a link leads to. Most
        // companion names tried for a map don't exist and drop out here.
        if (::stat(file.c_str(), &status) != 0) {
            continue;
        }
        // Keeps both the file found and the input as given, since a message may have to name a
        // companion along with its map.
        files_.push_back({status.st_dev, status.st_ino, file, path, role});
    }
}

void RunInputs::AddDefinitions(const std::string& pattern, const std::string& combination,
                               const std::string& settings)
{
    for (const std::string* file : {&pattern, &combination, &settings}) {
        Add(InputRole::Definitions, *file);
    }
}

void RunInputs::AddReferenceMaps(const BuiltinDocument& document)
{
    // Goes through Add with a map role, so the companions of each reference map are covered as
    // well.
    for (const ReferenceMap& map : document.Maps().Items()) {
        Add(InputRole::ReferenceMap, map.path);
    }
}

std::optional<OutputClash> RunInputs::ClashOf(const std::string& output) const
{
    // With no inputs noted there is nothing to clash with, and the output's files needn't be
    // worked out.
    if (files_.empty() || output == "-") {
        return std::nullopt;
    }
    std::vector<std::string> written;
    try {
        written = FilesWrittenBy(output);
    } catch (const std::exception&) {
        // A chain of links that does not end: its writer refuses it.
        return std::nullopt;
    }
    for (const std::string& file : written) {
        struct stat status {};
        // A file that can't be looked up matches no input, as every noted input was found on disk;
        // the output's other files are still checked.
        if (::stat(file.c_str(), &status) != 0) {
            continue;
        }
        for (const File& input : files_) {
            if (input.device == status.st_dev && input.inode == status.st_ino) {
                // The first file written stands for the output itself and is reported as the user
                // gave it, even if its path is spelled differently. The text methods compare the
                // two strings to choose between "it is" and "it would replace".
                return OutputClash{output, file == written.front() ? output : file, input.input,
                                   input.path, input.role};
            }
        }
    }
    return std::nullopt;
}

} // namespace quillane::cad
