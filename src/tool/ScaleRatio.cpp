/*
 * Turns a scale's two integers into one double, refusing a zero numerator first.
 */
#include "tool/ScaleRatio.h"

#include "base/Message.h"

#include <stdexcept>
#include <string>

namespace quillane::tool {

double ScaleRatio(std::int32_t numerator, std::int32_t denominator)
{
    if (numerator == 0) {
        throw Raised<std::domain_error>(
            Message(MessageId::ScaleHasNoRatio, {numerator, denominator}));
    }
    // Cast before dividing: 2:1 gives 0.5, not 0.
    return static_cast<double>(denominator) / static_cast<double>(numerator);
}

} // namespace quillane::tool
