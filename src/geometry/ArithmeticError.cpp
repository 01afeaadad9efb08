// Messages of the geometry's arithmetic errors.
#include "geometry/ArithmeticError.h"
#include "base/Message.h"

#include "base/NumberFormat.h"

#include <cmath>

namespace quillane::geometry {

std::string FormatArguments(std::initializer_list<double> arguments)
{
    // The separator goes in front of each value but the first, so an empty list gives "()".
    std::string text = "(";
    bool first = true;
    for (const double value : arguments) {
        if (!first) {
            text += ", ";
        }
        first = false;
        text += FormatNumber(value);
    }
    text += ")";
    return text;
}

// The result is not passed in, so callers test it first: finite arguments end in Overflow here
// whatever the result was. VectorOf from x1 = -1e308 to x2 = 1e308 gets an infinite difference
// from finite arguments and so reports Overflow.
void RaiseNotFinite(const char* operation, std::initializer_list<double> arguments)
{
    for (const double value : arguments) {
        if (!std::isfinite(value)) {
            throw ArithmeticError(ArithmeticFault::InvalidOperation, operation,
                                  MessageId::ArgumentNotFinite, " " + FormatArguments(arguments));
        }
    }
    throw ArithmeticError(ArithmeticFault::Overflow, operation, MessageId::ResultOverflows,
                          " for the arguments " + FormatArguments(arguments));
}

} // namespace quillane::geometry
