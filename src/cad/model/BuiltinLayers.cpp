/*
 * Raises host::HostError for a negative layer number before LayerTable or Attributes stores it.
 */
#include "base/Message.h"
#include "cad/model/BuiltinLayers.h"

#include "host/HostGeometry.h"

namespace quillane::cad {

void CheckLayerNumber(std::int32_t n)
{
    if (n < 0) {
        throw Raised<host::HostError>(Message(MessageId::LayerNumberNegative, {n}));
    }
}

} // namespace quillane::cad
