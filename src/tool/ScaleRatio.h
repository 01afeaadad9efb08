// The scale ratio of a drawing, as the legend is sized by it.
#pragma once

#include <cstdint>

namespace quillane::tool {

// denominator ÷ numerator, divided as doubles: 500 for a drawing at 1:500.
// A numerator of 0 gives no ratio: throws std::domain_error naming the scale.
double ScaleRatio(std::int32_t numerator, std::int32_t denominator);

} // namespace quillane::tool
