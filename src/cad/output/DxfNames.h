// DXF symbol names and text values in CP932, for the DXF writer.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::cad {

// Text of a TEXT entity in CP932. A character that CP932 cannot hold is
// written as \U+XXXX, which DXF readers turn back into that character, and a
// control character in caret notation (^J for a line feed): a raw line break
// would end the group value and corrupt everything after it.
std::string DxfText(std::string_view utf8);

// DXF compares symbol names without regard to ASCII case: the form two
// names that DXF takes for one share.
std::string DxfNameKey(std::string_view name);

// DXF layer names (CP932) of every host layer the drawing uses (`used`, and
// every named one): the layer's name where DXF can hold it and no other
// layer has taken it, else its number (LAYER_n where that is taken). DXF's
// own layer "0" always exists; the host's layer 0 takes it unless it has a
// name.
std::map<std::int32_t, std::string>
DxfLayerNames(const std::vector<std::pair<std::int32_t, std::string>>& namedLayers,
              const std::set<std::int32_t>& used);

// The kind's part of a legend's block name: the kind (a group's name) in
// CP932 with the characters that no DXF name may hold, spaces and those
// CP932 lacks as "_", cut to 20 bytes at a character's end so that the
// whole name QL_<n>_<kind> keeps within R12's 31; empty when nothing
// readable is left.
std::string BlockNameSuffix(std::string_view kind);

} // namespace quillane::cad
