// Curve building of the built-in host.
#include "cad/CurveBuilder.h"

#include <string>

namespace quillane::cad {

host::HostPointList BuildCurve(std::int32_t curveType, const host::HostPointList& points)
{
    if (curveType == 0) {
        return points;
    }
    // TEMPORARY: the spline curve types are being written now.
    throw host::HostError("curve type " + std::to_string(curveType) + " is not built yet");
}

} // namespace quillane::cad
