// A drawing's JSON parsed in one pass, its primitives handed over one at a
// time as they end, so that opening a drawing takes time and memory in
// proportion to the file: the parsed form of a primitive lives only until
// it has become the host's primitive. Internal to the JSON reader.
#pragma once

#include "base/Message.h"
#include "host/HostPrimitive.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::cad {

// The primitives one array of the drawing became, in order (with the
// operation name each was added under, for a document's own primitives),
// or the fault of the first that could not be read: what follows it is
// parsed for the JSON's sake but not read.
struct StreamedPrimitives {
    std::vector<std::pair<std::string, std::shared_ptr<host::HostPrimitive>>> items;
    std::optional<Message> fault;
};

// The parsed values: objects keep their members in a short list, looked
// up by name in turn, which for the handful of members of a primitive is
// quicker than a tree.
using DrawingJsonValue = nlohmann::ordered_json;

// One element of a document's "primitives" or of a group's "members", as
// it ended: its value with every member array left as an empty array, and
// what that array became (null when the element had none).
struct StreamedElement {
    const DrawingJsonValue& value;
    // Where the element stands: "documents[0].primitives" and its index.
    const std::string& arrayPath;
    std::size_t index;
    // True for a document's own primitives (which carry an operation).
    bool topLevel;
    StreamedPrimitives* members;
};

// Reads one element; throws DrawingFormatError naming its place.
using ElementReader =
    std::function<std::pair<std::string, std::shared_ptr<host::HostPrimitive>>(const StreamedElement&)>;

// The drawing as parsed: the JSON without the primitives (each document's
// "primitives" array left empty), and what each document's primitives
// became, by the document's position.
struct StreamedDrawing {
    DrawingJsonValue top;
    std::map<std::size_t, StreamedPrimitives> documents;
};

// Parses `json`, each primitive read by `read` as it ends. Throws what
// nlohmann's parser throws for text that is not JSON, and
// DrawingFormatError (led by `source`) for values nested deeper than
// `maxDepth`. Faults of the primitives are kept, not thrown, so that the
// reader can report the faults of the whole file in its own order.
StreamedDrawing ParseDrawingStreamed(std::string_view json, std::string_view source, int maxDepth,
                                     const ElementReader& read);

} // namespace quillane::cad
