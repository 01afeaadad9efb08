/*
 * Turns a drawing's scale into one factor, 0.5 for 2:1, and refuses a zero numerator before the
 * division could give infinity or NaN.
 */
#include "tool/ScaleRatio.h"

#include <stdexcept>
#include <string>

namespace quillane::tool {

double ScaleRatio(std::int32_t numerator, std::int32_t denominator)
{
    if (numerator == 0) {
        throw std::domain_error("the drawing's scale " + std::to_string(numerator) + ":" +
                                std::to_string(denominator) + " has no ratio (numerator 0)");
    }
    return static_cast<double>(denominator) / static_cast<double>(numerator);
}

} // namespace quillane::tool
