// A legend definition that cannot be drawn as it is written.
#pragma once

#include <stdexcept>

namespace quillane::definitions {

// Names the file, the line, the section, the key and what is wrong with the
// value, e.g. "Pattern.ini:12 [三角] P1: 5 fields, a polyline takes pairs".
class DefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quillane::definitions
