// The failure of an arithmetic step of the plane geometry: raised instead of
// passing on an infinity or a NaN.
#pragma once

#include "base/Message.h"

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace quillane::geometry {

enum class ArithmeticFault {
    DivisionByZero,
    InvalidOperation, // a square root of a negative number, a non-finite argument
    Overflow,
};

// "Operation: the fault, the arguments" in English; in Japanese the fault
// alone (MessageId::Arithmetic).
class ArithmeticError : public std::runtime_error, public MessageCarrier {
public:
    // `reason`: DivisionByZero, SquareRootOfNegative, ArgumentNotFinite or
    // ResultOverflows; `rest`: what follows it in English.
    ArithmeticError(ArithmeticFault fault, const char* operation, MessageId reason,
                    const std::string& rest)
        : ArithmeticError(fault, Message(MessageId::Arithmetic, {operation, Message(reason), rest}))
    {
    }

    ArithmeticFault Fault() const { return fault_; }

private:
    ArithmeticError(ArithmeticFault fault, Message message)
        : std::runtime_error(message.English()), MessageCarrier(std::move(message)), fault_(fault)
    {
    }

    ArithmeticFault fault_;
};

// "(1, 2)", "(1, 2, 3, 4)": the arguments of a failed operation, written as
// they read back, for the error message.
std::string FormatArguments(std::initializer_list<double> arguments);

// A result came out infinite or NaN. When an argument was already not
// finite the operation had nothing valid to work on (InvalidOperation);
// otherwise the arithmetic overflowed on finite arguments (Overflow).
[[noreturn]] void RaiseNotFinite(const char* operation, std::initializer_list<double> arguments);

} // namespace quillane::geometry
