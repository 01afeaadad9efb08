// A drawing's JSON parsed in one pass through nlohmann's event interface:
// the values around the primitives are built as nlohmann builds them, and
// each primitive is read as soon as it ends. The depth of the nesting is
// counted on the way, not found by looking back over what was parsed.
#include "base/Message.h"
#include "cad/drawing/DrawingJsonSax.h"

#include "cad/drawing/DrawingJson.h"

#include <cstdint>
#include <utility>

namespace quillane::cad {

namespace {

using Json = DrawingJsonValue;

// One array whose elements are primitives, while it is parsed.
struct StreamedArray {
    std::string path;
    bool topLevel = false;
    StreamedPrimitives* target = nullptr;
    std::size_t count = 0;
    // The element being parsed, and what its own "members" became.
    Json element;
    StreamedPrimitives members;
    bool hasMembers = false;
};

class DrawingSax {
public:
    DrawingSax(std::string_view source, int maxDepth, const ElementReader& read)
        : source_(source), maxDepth_(maxDepth), read_(read)
    {
    }

    StreamedDrawing Take() { return {std::move(top_), std::move(documents_)}; }

    bool null() { return Scalar(Json(nullptr)); }
    bool boolean(bool value) { return Scalar(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return Scalar(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return Scalar(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t&)
    {
        return Scalar(Json(value));
    }
    bool string(Json::string_t& value) { return Scalar(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return true; }

    bool start_object(std::size_t) { return Open(Json::value_t::object); }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(Json::value_t::array); }
    bool end_array() { return Close(); }

    bool key(Json::string_t& name)
    {
        CheckDepth();
        frames_.back().key = std::move(name);
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& e)
    {
        throw e;
    }

private:
    enum class Role { Other, Top, Documents, Document, Element };

    // An open object or array: a value being built, or an array of
    // primitives (`streamed`).
    struct Frame {
        Json* value = nullptr;
        StreamedArray* streamed = nullptr;
        Role role = Role::Other;
        std::size_t document = 0;
        StreamedArray* owner = nullptr; // of an element
        std::string key;
    };

    void CheckDepth() const
    {
        if (depth_ > maxDepth_) {
            throw Raised<DrawingFormatError>(
                Placed(source_, Message(MessageId::NestedTooDeep, {maxDepth_})));
        }
    }

    bool Scalar(Json value)
    {
        CheckDepth();
        Place(std::move(value));
        return true;
    }

    bool Open(Json::value_t type)
    {
        CheckDepth();
        Json value(type);
        if (type == Json::value_t::array) {
            // Most arrays of a drawing are points: room for one at once.
            value.get_ref<Json::array_t&>().reserve(2);
        } else {
            // Room for the members of any primitive at once.
            value.get_ref<Json::object_t&>().reserve(8);
        }
        Place(std::move(value));
        ++depth_;
        return true;
    }

    bool Close()
    {
        --depth_;
        const Frame frame = std::move(frames_.back());
        frames_.pop_back();
        if (frame.streamed != nullptr) {
            arrays_.pop_back();
        } else if (frame.role == Role::Element) {
            Finish(*frame.owner);
        }
        return true;
    }

    // Puts a new value where the parse stands; a new object or array gets
    // its frame.
    void Place(Json value)
    {
        const bool container = value.is_structured();
        const bool array = value.is_array();
        const bool object = value.is_object();
        if (frames_.empty()) {
            top_ = std::move(value);
            if (container) {
                frames_.push_back(Frame{&top_, nullptr, Role::Top, 0, nullptr, {}});
            }
            return;
        }
        Frame& parent = frames_.back();
        if (parent.streamed != nullptr) {
            StreamedArray& streamed = *parent.streamed;
            ++streamed.count;
            streamed.element = std::move(value);
            streamed.members = {};
            streamed.hasMembers = false;
            if (container) {
                frames_.push_back(
                    Frame{&streamed.element, nullptr, Role::Element, 0, &streamed, {}});
            } else {
                Finish(streamed);
            }
            return;
        }
        if (parent.value->is_array()) {
            const std::size_t index = parent.value->size();
            Json& placed = parent.value->emplace_back(std::move(value));
            if (container) {
                const bool document = parent.role == Role::Documents && object;
                frames_.push_back(Frame{&placed, nullptr, document ? Role::Document : Role::Other,
                                        index, nullptr, {}});
            }
            return;
        }
        // In an object, under the key just read.
        const std::string& key = parent.key;
        if (parent.role == Role::Top && key == "documents") {
            documents_.clear();
        }
        const bool primitives = parent.role == Role::Document && key == "primitives";
        const bool members = parent.role == Role::Element && key == "members";
        if (primitives) {
            documents_.erase(parent.document);
        }
        if (members) {
            parent.owner->members = {};
            parent.owner->hasMembers = false;
        }
        if (array && (primitives || members)) {
            (*parent.value)[key] = Json::array();
            auto streamed = std::make_unique<StreamedArray>();
            if (primitives) {
                streamed->path = "documents[" + std::to_string(parent.document) + "].primitives";
                streamed->topLevel = true;
                streamed->target = &documents_[parent.document];
            } else {
                StreamedArray& owner = *parent.owner;
                streamed->path = owner.path + "[" + std::to_string(owner.count - 1) + "].members";
                owner.hasMembers = true;
                streamed->target = &owner.members;
            }
            arrays_.push_back(std::move(streamed));
            frames_.push_back(Frame{nullptr, arrays_.back().get(), Role::Other, 0, nullptr, {}});
            return;
        }
        const bool documents = parent.role == Role::Top && key == "documents" && array;
        Json& placed = (*parent.value)[key] = std::move(value);
        if (container) {
            frames_.push_back(
                Frame{&placed, nullptr, documents ? Role::Documents : Role::Other, 0, nullptr, {}});
        }
    }

    // The element just ended becomes a primitive, unless one before it
    // could not be read.
    void Finish(StreamedArray& streamed)
    {
        StreamedPrimitives& target = *streamed.target;
        if (!target.fault) {
            try {
                target.items.push_back(read_(StreamedElement{
                    streamed.element, streamed.path, streamed.count - 1, streamed.topLevel,
                    streamed.hasMembers ? &streamed.members : nullptr}));
            } catch (const DrawingFormatError& e) {
                target.fault = AsMessage(e);
                target.items.clear();
            }
        }
        streamed.element = Json();
        streamed.members = {};
        streamed.hasMembers = false;
    }

    std::string_view source_;
    int maxDepth_;
    const ElementReader& read_;
    int depth_ = 0;
    Json top_;
    std::map<std::size_t, StreamedPrimitives> documents_;
    std::vector<Frame> frames_;
    std::vector<std::unique_ptr<StreamedArray>> arrays_;
};

} // namespace

StreamedDrawing ParseDrawingStreamed(std::string_view json, std::string_view source, int maxDepth,
                                     const ElementReader& read)
{
    DrawingSax sax(source, maxDepth, read);
    Json::sax_parse(json, &sax);
    return sax.Take();
}

} // namespace quillane::cad
