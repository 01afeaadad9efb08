/*
 * Turns feature boxes into the rows of an SQLite R-tree and sends them as SQL text through GDAL.
 * WriteGpkgRTree creates the virtual table, then PackLevel groups the entries into leaf nodes, and
 * BoxOf reduces each node to one entry for the next PackLevel, until a single root is left.
 * NodeBlob encodes the nodes and Sql::Rows batches the rows. The virtual table has to come first,
 * because creating it makes the node, parent and rowid tables that the rows go into. The first
 * statement that fails ends the work with false.
 */
#include "maps/gdal/GpkgRTree.h"

#include <cpl_error.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace quillane::maps::gdal {

// The mark inside is doubled so that it can't end the quoted text early: a"b with the mark "
// becomes "a""b". An empty value gives just the two marks.
std::string SqlQuote(const std::string& value, char mark)
{
    std::string quoted(1, mark);
    for (const char c : value) {
        quoted += c;
        if (c == mark) {
            quoted += mark;
        }
    }
    return quoted + mark;
}

namespace {

// SQLite keeps at most 51 cells a node, the number a 4096-byte page gives,
// in a node of 4 header bytes and 24 bytes a cell (a 64-bit id, then the
// box as four 32-bit floats: min x, max x, min y, max y, all big-endian).
constexpr std::size_t kCells = 51;
constexpr std::size_t kCellSize = 24;
// 4 + 51 * 24 = 1228 bytes. SQLite expects the nodes of a tree to have one length, so a node with
// few cells is still written at this size.
constexpr std::size_t kNodeSize = 4 + kCells * kCellSize;
// The statements are sent in batches of rows of this many.
constexpr std::size_t kRowsPerStatement = 500;

// The cast rounds to the nearest float, which may lie above the value; then one step down gives
// the largest float not above it. 0.1 casts to about 0.1000000015, so the result is about
// 0.0999999940.
float Down(double value)
{
    float f = static_cast<float>(value);
    if (static_cast<double>(f) > value) {
        f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    }
    return f;
}

float Up(double value)
{
    float f = static_cast<float>(value);
    if (static_cast<double>(f) < value) {
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    }
    return f;
}

// Fills from the last byte backwards, so the lowest byte ends up last: 258 in 2 bytes gives 01 02.
// Bits beyond `bytes` are dropped.
void PutBig(unsigned char* at, std::uint64_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        at[i] = static_cast<unsigned char>(value & 0xFF);
        value >>= 8;
    }
}

// Copies the float's bit pattern rather than converting its value; 1.0 is stored as 3F 80 00 00.
void PutFloat(unsigned char* at, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    PutBig(at, bits, 4);
}


std::string Quoted(const std::string& name)
{
    return SqlQuote(name, '"');
}

std::string Text(const std::string& value)
{
    return SqlQuote(value, '\'');
}

struct Node {
    std::int64_t number = 0;
    std::vector<RTreeEntry> cells; // children: their node numbers as ids
};

// Runs statements, batching rows of VALUES.
class Sql {
public:
    explicit Sql(GDALDataset& dataset) : dataset_(dataset) {}

    bool Run(const std::string& statement)
    {
        // Cleared first, so that a failure left by an earlier call isn't taken for this
        // statement's.
        CPLErrorReset();
        OGRLayer* result = dataset_.ExecuteSQL(statement.c_str(), nullptr, nullptr);
        if (result != nullptr) {
            dataset_.ReleaseResultSet(result);
        }
        // ExecuteSQL returns null both on failure and for a statement without a result, so success
        // is read from the error state. Warnings count as success.
        return CPLGetLastErrorType() < CE_Failure;
    }

    // Rows of `head` VALUES ..., sent `kRowsPerStatement` at a time.
    class Rows {
    public:
        Rows(Sql& sql, std::string head) : sql_(sql), head_(std::move(head)) {}
        // True may only mean that the row is held: an SQL error shows at the 500th row or at
        // Flush. The last rows are sent only by an explicit Flush, as nothing sends them on
        // destruction.
        bool Add(const std::string& row)
        {
            text_ += (count_ == 0 ? head_ + " VALUES " : std::string(",")) + row;
            return ++count_ < kRowsPerStatement || Flush();
        }
        bool Flush()
        {
            // With no rows held there is no text to run, so an empty batch, or a second Flush,
            // succeeds.
            if (count_ == 0) {
                return true;
            }
            count_ = 0;
            const bool ok = sql_.Run(text_);
            text_.clear();
            return ok;
        }

    private:
        Sql& sql_;
        std::string head_;
        std::string text_;
        std::size_t count_ = 0;
    };

private:
    GDALDataset& dataset_;
};

// Layout: depth, cell count, then the cells, with the unused rest left zero. The node may hold at
// most kCells cells, which PackLevel ensures, or the writes would run past `data`.
std::string NodeBlob(const Node& node, int depth)
{
    unsigned char data[kNodeSize] = {};
    PutBig(data, static_cast<std::uint64_t>(depth), 2);
    PutBig(data + 2, node.cells.size(), 2);
    unsigned char* at = data + 4;
    for (const RTreeEntry& cell : node.cells) {
        PutBig(at, static_cast<std::uint64_t>(cell.id), 8);
        PutFloat(at + 8, cell.minX);
        PutFloat(at + 12, cell.maxX);
        PutFloat(at + 16, cell.minY);
        PutFloat(at + 20, cell.maxY);
        at += kCellSize;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string blob = "X'";
    // Two hex digits a byte, plus the X and two quotes: 2 * 1228 + 3 = 2459 characters.
    blob.reserve(2 * kNodeSize + 3);
    for (const unsigned char byte : data) {
        blob += kHex[byte >> 4];
        blob += kHex[byte & 0xF];
    }
    return blob + "'";
}

// One level of the tree over `boxes`: the boxes tiled into nodes of up to
// kCells, in slices by x and runs by y within each slice.
std::vector<Node> PackLevel(std::vector<RTreeEntry> boxes, std::int64_t& nextNumber)
{
    // Rounded up. For 1000 boxes: 1050 / 51 gives 20 nodes, the root of 20 rounds up to 5, and a
    // slice holds 5 * 51 = 255 boxes. That makes slices of 255, 255, 255 and 235 boxes, each cut
    // into 5 nodes. Since a slice is a whole number of nodes, only the very last node can be
    // partly filled, and the count made equals `nodes`.
    const std::size_t nodes = (boxes.size() + kCells - 1) / kCells;
    const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const std::size_t perSlice = slices * kCells;
    // Twice the centre, which sorts the same as the centre. Adding as doubles keeps large floats
    // from overflowing.
    const auto centreX = [](const RTreeEntry& e) { return double(e.minX) + double(e.maxX); };
    const auto centreY = [](const RTreeEntry& e) { return double(e.minY) + double(e.maxY); };
    std::stable_sort(boxes.begin(), boxes.end(), [&](const RTreeEntry& a, const RTreeEntry& b) {
        return centreX(a) < centreX(b);
    });
    std::vector<Node> level;
    for (std::size_t start = 0; start < boxes.size(); start += perSlice) {
        const auto end = boxes.begin() + static_cast<std::ptrdiff_t>(
                                             std::min(boxes.size(), start + perSlice));
        std::stable_sort(boxes.begin() + static_cast<std::ptrdiff_t>(start), end,
                         [&](const RTreeEntry& a, const RTreeEntry& b) {
                             return centreY(a) < centreY(b);
                         });
        for (auto at = boxes.begin() + static_cast<std::ptrdiff_t>(start); at < end;) {
            const auto stop = at + std::min<std::ptrdiff_t>(kCells, end - at);
            Node node;
            // The one node of the top level is the root, node 1.
            node.number = nodes == 1 ? 1 : nextNumber++;
            node.cells.assign(at, stop);
            level.push_back(std::move(node));
            at = stop;
        }
    }
    return level;
}

RTreeEntry BoxOf(const Node& node)
{
    RTreeEntry box;
    box.id = node.number;
    // An inside-out box, so the first cell replaces all four edges. The cells are already rounded
    // outwards, so no more rounding is needed here.
    box.minX = box.minY = std::numeric_limits<float>::infinity();
    box.maxX = box.maxY = -std::numeric_limits<float>::infinity();
    for (const RTreeEntry& cell : node.cells) {
        box.minX = std::min(box.minX, cell.minX);
        box.maxX = std::max(box.maxX, cell.maxX);
        box.minY = std::min(box.minY, cell.minY);
        box.maxY = std::max(box.maxY, cell.maxY);
    }
    return box;
}

} // namespace

// Lower edges go down and upper edges up, so the float box always covers the envelope and a search
// can't miss the feature through rounding.
RTreeEntry RTreeEntryOf(std::int64_t id, const OGREnvelope& envelope)
{
    return {id, Down(envelope.MinX), Up(envelope.MaxX), Down(envelope.MinY), Up(envelope.MaxY)};
}

bool WriteGpkgRTree(GDALDataset& dataset, const std::string& table, const std::string& column,
                    const std::string& fidColumn, std::vector<RTreeEntry> entries)
{
    Sql sql(dataset);
    const std::string rtree = "rtree_" + table + "_" + column;
    const std::string t = Quoted(table);
    const std::string c = Quoted(column);
    const std::string r = Quoted(rtree);
    const std::string fid = Quoted(fidColumn);
    if (!sql.Run("CREATE VIRTUAL TABLE " + r + " USING rtree(id, minx, maxx, miny, maxy)")) {
        return false;
    }

    // The tree, leaves first; the root (node 1) holds the depth.
    std::int64_t nextNumber = 2;
    // Index 0 holds the leaves and the last one the root. 3000 entries give 59 leaves (nodes 2 to
    // 60), then 2 nodes (61 and 62), then node 1, so the depth is 2.
    std::vector<std::vector<Node>> levels;
    if (!entries.empty()) {
        levels.push_back(PackLevel(std::move(entries), nextNumber));
        // Ends because packing more than one box always gives fewer nodes than boxes.
        while (levels.back().size() > 1) {
            std::vector<RTreeEntry> boxes;
            for (const Node& node : levels.back()) {
                boxes.push_back(BoxOf(node));
            }
            levels.push_back(PackLevel(std::move(boxes), nextNumber));
        }
    }
    const int depth = levels.empty() ? 0 : static_cast<int>(levels.size()) - 1;
    // Creating the virtual table already stored an empty node 1, so the root has to replace that
    // row. With no entries, that empty root stays as the whole tree.
    Sql::Rows nodes(sql, "INSERT OR REPLACE INTO " + Quoted(rtree + "_node"));
    Sql::Rows parents(sql, "INSERT INTO " + Quoted(rtree + "_parent"));
    Sql::Rows rowids(sql, "INSERT INTO " + Quoted(rtree + "_rowid"));
    for (std::size_t level = 0; level < levels.size(); ++level) {
        for (const Node& node : levels[level]) {
            const bool root = node.number == 1;
            if (!nodes.Add("(" + std::to_string(node.number) + "," +
                           NodeBlob(node, root ? depth : 0) + ")")) {
                return false;
            }
            for (const RTreeEntry& cell : node.cells) {
                const std::string row =
                    "(" + std::to_string(cell.id) + "," + std::to_string(node.number) + ")";
                // A leaf's cells map feature ids to their leaf; higher cells map child nodes to
                // their parent. The root is nobody's cell, so it gets no parent row.
                if (!(level == 0 ? rowids.Add(row) : parents.Add(row))) {
                    return false;
                }
            }
        }
    }
    // Each batch may still hold up to 499 rows, and the tree is incomplete until all three are
    // sent.
    if (!nodes.Flush() || !parents.Flush() || !rowids.Flush()) {
        return false;
    }

    // The GeoPackage's triggers, which keep the index with the table.
    const std::string values = "VALUES (NEW." + fid + ",ST_MinX(NEW." + c + "), ST_MaxX(NEW." + c +
                               "),ST_MinY(NEW." + c + "), ST_MaxY(NEW." + c + "))";
    const std::string trigger = "CREATE TRIGGER " ;
    // The suffix is joined before quoting, so that the marks enclose the whole name.
    const auto name = [&](const char* suffix) { return Quoted(rtree + "_" + suffix); };
    // The update triggers split by whether the id changed and whether the new geometry is empty,
    // so one update fires at most one of them. A changed id also has to remove the old id's entry.
    // The extension table comes before its row, and may already exist from another layer.
    const std::string statements[] = {
        trigger + name("insert") + " AFTER INSERT ON " + t + " WHEN (new." + c +
            " NOT NULL AND NOT ST_IsEmpty(NEW." + c + ")) BEGIN INSERT OR REPLACE INTO " + r +
            " " + values + "; END",
        trigger + name("update1") + " AFTER UPDATE OF " + c + " ON " + t + " WHEN OLD." + fid +
            " = NEW." + fid + " AND (NEW." + c + " NOTNULL AND NOT ST_IsEmpty(NEW." + c +
            ")) BEGIN INSERT OR REPLACE INTO " + r + " " + values + "; END",
        trigger + name("update2") + " AFTER UPDATE OF " + c + " ON " + t + " WHEN OLD." + fid +
            " = NEW." + fid + " AND (NEW." + c + " ISNULL OR ST_IsEmpty(NEW." + c +
            ")) BEGIN DELETE FROM " + r + " WHERE id = OLD." + fid + "; END",
        trigger + name("update3") + " AFTER UPDATE ON " + t + " WHEN OLD." + fid + " != NEW." +
            fid + " AND (NEW." + c + " NOTNULL AND NOT ST_IsEmpty(NEW." + c +
            ")) BEGIN DELETE FROM " + r + " WHERE id = OLD." + fid + "; INSERT OR REPLACE INTO " +
            r + " " + values + "; END",
        trigger + name("update4") + " AFTER UPDATE ON " + t + " WHEN OLD." + fid + " != NEW." +
            fid + " AND (NEW." + c + " ISNULL OR ST_IsEmpty(NEW." + c + ")) BEGIN DELETE FROM " +
            r + " WHERE id IN (OLD." + fid + ", NEW." + fid + "); END",
        trigger + name("delete") + " AFTER DELETE ON " + t + " WHEN old." + c +
            " NOT NULL BEGIN DELETE FROM " + r + " WHERE id = OLD." + fid + "; END",
        "CREATE TABLE IF NOT EXISTS gpkg_extensions (table_name TEXT,column_name TEXT,"
        "extension_name TEXT NOT NULL,definition TEXT NOT NULL,scope TEXT NOT NULL,"
        "CONSTRAINT ge_tce UNIQUE (table_name, column_name, extension_name))",
        "INSERT INTO gpkg_extensions (table_name,column_name,extension_name,definition,scope) "
        "VALUES (" +
            Text(table) + "," + Text(column) +
            ",'gpkg_rtree_index','http://www.geopackage.org/spec120/#extension_rtree',"
            "'write-only')",
    };
    // Stops at the first failure without undoing what ran before; that is left to the caller's
    // transaction.
    for (const std::string& statement : statements) {
        if (!sql.Run(statement)) {
            return false;
        }
    }
    return true;
}

} // namespace quillane::maps::gdal
