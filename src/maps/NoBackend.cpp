// A build without GDAL reads no maps.
#include "maps/MapBackend.h"

namespace quillane::maps {

#ifndef QUILLANE_MAPS_HAVE_GDAL
MapBackend* LinkedMapBackend()
{
    return nullptr;
}
#endif

} // namespace quillane::maps
