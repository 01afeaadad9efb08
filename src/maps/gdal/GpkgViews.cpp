// Feature tables of a GeoPackage that are views, counted through SQLite
// (which GDAL reads GeoPackages with) before GDAL opens the file: each
// view's rows up to one past the budget, and SQLite's work bounded by a
// progress handler, so that a view that would sort or join without end is
// stopped too.
#include "maps/gdal/GpkgViews.h"

#include <sqlite3.h>

#include <cstdint>
#include <vector>

namespace quillane::maps::gdal {

namespace {

struct Database {
    sqlite3* db = nullptr;
    ~Database() { sqlite3_close(db); }
};

struct Statement {
    sqlite3_stmt* statement = nullptr;
    ~Statement() { sqlite3_finalize(statement); }
};

// SQLite's steps of work allowed for each row of the budget.
constexpr std::uint64_t kStepsPerFeature = 100;
// The progress handler is called every this many steps.
constexpr int kStepsPerCall = 1000;

struct Work {
    std::uint64_t calls = 0;
    std::uint64_t allowed = 0;
};

int Progress(void* data)
{
    auto& work = *static_cast<Work*>(data);
    return ++work.calls > work.allowed ? 1 : 0;
}

std::string Quoted(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

} // namespace

MapLimit GpkgViewsPast(const std::string& path, const MapBudget& budget)
{
    Database database;
    if (sqlite3_open_v2(path.c_str(), &database.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        return {};
    }
    std::vector<std::string> views;
    {
        Statement listed;
        if (sqlite3_prepare_v2(database.db,
                               "SELECT c.table_name FROM gpkg_contents c JOIN sqlite_master m "
                               "ON m.name = c.table_name WHERE m.type = 'view'",
                               -1, &listed.statement, nullptr) != SQLITE_OK) {
            return {};
        }
        while (sqlite3_step(listed.statement) == SQLITE_ROW) {
            if (const auto* name = sqlite3_column_text(listed.statement, 0); name != nullptr) {
                views.emplace_back(reinterpret_cast<const char*>(name));
            }
        }
    }
    const MapLimit past{budget.features, MessageId::MapFeatures};
    for (const std::string& view : views) {
        Work work;
        work.allowed = (budget.features + 1) * kStepsPerFeature / kStepsPerCall + 1;
        sqlite3_progress_handler(database.db, kStepsPerCall, Progress, &work);
        const std::string sql = "SELECT count(*) FROM (SELECT 1 FROM " + Quoted(view) +
                                " LIMIT " + std::to_string(budget.features + 1) + ")";
        Statement counted;
        if (sqlite3_prepare_v2(database.db, sql.c_str(), -1, &counted.statement, nullptr) !=
            SQLITE_OK) {
            continue; // a view that does not read: GDAL says why
        }
        const int stepped = sqlite3_step(counted.statement);
        if (stepped == SQLITE_INTERRUPT ||
            (stepped == SQLITE_ROW && static_cast<std::uint64_t>(sqlite3_column_int64(
                                          counted.statement, 0)) > budget.features)) {
            return past;
        }
    }
    return {};
}

} // namespace quillane::maps::gdal
