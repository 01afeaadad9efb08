#include "cad/model/BuiltinLayers.h"

#include "host/HostGeometry.h"

namespace quillane::cad {

void CheckLayerNumber(std::int32_t n)
{
    if (n < 0) {
        throw host::HostError("layer number " + std::to_string(n) + " is negative");
    }
}

} // namespace quillane::cad
