// The map reader's backend: GDAL in a module of its own, loaded the first
// time a map is opened, so that a run that reads no map never loads GDAL
// and the libraries it brings. A build without GDAL reads no maps.
#include "maps/MapBackend.h"

#ifdef QUILLANE_MAPS_HAVE_GDAL
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>
#endif

namespace quillane::maps {

#ifndef QUILLANE_MAPS_HAVE_GDAL

MapBackend* LinkedMapBackend()
{
    return nullptr;
}

#else

namespace {

// Where the module may lie: beside the executable (the build folder, or a
// folder the program was unpacked into), in the installed library folder
// relative to it, and where this build made it (for the tests' and
// benchmarks' executables in their own folders).
std::vector<std::string> ModulePlaces()
{
    std::vector<std::string> places;
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto folder = executable.parent_path();
        places.push_back((folder / QUILLANE_GDAL_MODULE).string());
        places.push_back((folder / QUILLANE_GDAL_MODULE_FROM_BIN / QUILLANE_GDAL_MODULE).string());
    }
    places.push_back(std::string(QUILLANE_GDAL_MODULE_BUILD_DIR) + "/" + QUILLANE_GDAL_MODULE);
    return places;
}

MapBackend* LoadBackend()
{
    for (const auto& place : ModulePlaces()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(place, error)) {
            continue;
        }
        // Never closed: the maps it opens keep its code in use.
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            continue;
        }
        using Entry = MapBackend* (*)();
        if (const auto entry = reinterpret_cast<Entry>(::dlsym(module, "quillane_map_backend"))) {
            return entry();
        }
    }
    return nullptr;
}

} // namespace

MapBackend* LinkedMapBackend()
{
    static std::once_flag loaded;
    static MapBackend* backend = nullptr;
    std::call_once(loaded, [] { backend = LoadBackend(); });
    return backend;
}

#endif

} // namespace quillane::maps
