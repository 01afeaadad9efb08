#include "maps/MapError.h"

#include <regex>

namespace quillane::maps {

namespace {

constexpr const char* kLocalOnly = "; only plain files on this computer are opened as maps";
constexpr const char* kLocalOnlyJa =
    "。参照図にできるのはこのコンピューター上の通常のファイルだけです";

std::string EnglishMessage(MapProblem problem, const std::string& path, const std::string& detail)
{
    std::string text = path + ": " + EnglishReason(problem);
    if (!detail.empty()) {
        text += " (" + detail + ")";
    }
    return text;
}

// The limit a map passed, "more than 10000000 features", in Japanese.
std::string LimitInJapanese(const std::string& detail)
{
    const std::string lead = "more than ";
    if (detail.rfind(lead, 0) != 0) {
        return detail;
    }
    const auto space = detail.find(' ', lead.size());
    if (space == std::string::npos) {
        return detail;
    }
    const std::string number = detail.substr(lead.size(), space - lead.size());
    const std::string what = detail.substr(space + 1);
    const char* japanese = what == "features"   ? "地物が "
                           : what == "vertices" ? "頂点が "
                           : what == "block inserts" ? "ブロックの挿入が "
                                                : nullptr;
    if (japanese == nullptr) {
        return detail;
    }
    return japanese + number + " 個を超えます";
}

} // namespace

std::string EnglishReason(MapProblem problem)
{
    switch (problem) {
    case MapProblem::None:
        return "no fault";
    case MapProblem::NotAvailable:
        return "reading maps is not available in this build of quillane (it was built without "
               "GDAL)";
    case MapProblem::NotFound:
        return "no such file";
    case MapProblem::Folder:
        return std::string("is a folder, not a map file") + kLocalOnly;
    case MapProblem::Device:
        return std::string("is a device, not a map file") + kLocalOnly;
    case MapProblem::Pipe:
        return std::string("is a pipe or socket, not a map file") + kLocalOnly;
    case MapProblem::NotRegularFile:
        return std::string("is not a regular file") + kLocalOnly;
    case MapProblem::VirtualFile:
        return std::string("is a GDAL virtual file name") + kLocalOnly;
    case MapProblem::Url:
        return std::string("is a URL") + kLocalOnly;
    case MapProblem::ConnectionString:
        return std::string("is a data source name, not a file") + kLocalOnly;
    case MapProblem::ReferringFormat:
        return std::string("is in a format that refers to other sources") + kLocalOnly;
    case MapProblem::Unreadable:
        return "cannot be read as a map";
    case MapProblem::ReadFailed:
        return "cannot be read to its end";
    case MapProblem::WriteFailed:
        return "cannot be written";
    case MapProblem::NoLayers:
        return "holds no layer with anything to draw";
    case MapProblem::NotGeoreferenced:
        return "is a raster without georeferencing (no world file, no geotransform), so it "
               "cannot be placed on the drawing";
    case MapProblem::CannotTransform:
        return "its reference system cannot be transformed into the drawing's";
    case MapProblem::TooLarge:
        return "holds more than one map is read to; a real map sheet holds far less";
    case MapProblem::NoField:
        return "has no such attribute field";
    }
    return "cannot be opened";
}

std::string JapaneseReason(MapProblem problem)
{
    switch (problem) {
    case MapProblem::None:
        return "問題はありません";
    case MapProblem::NotAvailable:
        return "このプログラムは地図を読めません（GDALなしでビルドされています）";
    case MapProblem::NotFound:
        return "ファイルが見つかりません";
    case MapProblem::Folder:
        return std::string("フォルダーです。地図ファイルではありません") + kLocalOnlyJa;
    case MapProblem::Device:
        return std::string("デバイスです。地図ファイルではありません") + kLocalOnlyJa;
    case MapProblem::Pipe:
        return std::string("パイプかソケットです。地図ファイルではありません") + kLocalOnlyJa;
    case MapProblem::NotRegularFile:
        return std::string("通常のファイルではありません") + kLocalOnlyJa;
    case MapProblem::VirtualFile:
        return std::string("GDALの仮想ファイル名です") + kLocalOnlyJa;
    case MapProblem::Url:
        return std::string("URLです") + kLocalOnlyJa;
    case MapProblem::ConnectionString:
        return std::string("ファイルではなくデータソース名です") + kLocalOnlyJa;
    case MapProblem::ReferringFormat:
        return std::string("ほかのデータを参照する形式です") + kLocalOnlyJa;
    case MapProblem::Unreadable:
        return "地図として読めません";
    case MapProblem::ReadFailed:
        return "最後まで読めません";
    case MapProblem::WriteFailed:
        return "書き出せません";
    case MapProblem::NoLayers:
        return "表示できるものを含むレイヤーがありません";
    case MapProblem::NotGeoreferenced:
        return "座標の情報（ワールドファイルなど）がないラスターのため、図面に配置できません";
    case MapProblem::CannotTransform:
        return "座標系を図面の座標系に変換できません";
    case MapProblem::TooLarge:
        return "一つの地図として読める上限を超えています。実際の図葉ははるかに小さいものです";
    case MapProblem::NoField:
        return "その属性フィールドがありません";
    }
    return "開けません";
}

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
    std::string cleaned = std::regex_replace(detail, sourceLine, "$1");
    cleaned = std::regex_replace(cleaned, option, "");
    cleaned = std::regex_replace(cleaned, tiffFunction, "");
    const auto first = cleaned.find_first_not_of(' ');
    const auto last = cleaned.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : cleaned.substr(first, last - first + 1);
}

MapError::MapError(MapProblem problem, std::string path, std::string detail)
    : std::runtime_error(EnglishMessage(problem, path, ReaderDetail(detail))), problem_(problem),
      path_(std::move(path)), detail_(ReaderDetail(detail))
{
}

std::string MapError::JapaneseText() const
{
    std::string text = path_ + "：" + JapaneseReason(problem_);
    if (problem_ == MapProblem::TooLarge) {
        return text + "（" + LimitInJapanese(detail_) + "）";
    }
    if (!detail_.empty()) {
        text += "（" + detail_ + "）";
    }
    return text;
}

} // namespace quillane::maps
