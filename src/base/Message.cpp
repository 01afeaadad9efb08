// Saying a message: its id's template in the language asked for, with each
// field said in that language too.
#include "base/Message.h"

#include <cerrno>
#include <cstring>

namespace quillane {

namespace {

// Both views point at string literals of the table, so they stay valid for the whole run.
struct Texts {
    std::string_view english;
    std::string_view japanese;
};

// The same rows, in the same order, make the MessageId enumerators, so an id's number is its index
// here. The table's system reason rows expand to nothing in this inclusion.
const Texts kTexts[] = {
#define QUILLANE_MESSAGE(id, english, japanese) {english, japanese},
#include "base/MessageTable.h"
#undef QUILLANE_MESSAGE
};

// There is no bounds check: `id` must be an enumerator of the table.
const Texts& TextsOf(MessageId id)
{
    return kTexts[static_cast<std::size_t>(id)];
}

} // namespace

std::string_view EnglishTemplate(MessageId id)
{
    return TextsOf(id).english;
}

std::string_view JapaneseTemplate(MessageId id)
{
    return TextsOf(id).japanese;
}

const std::vector<MessageId>& AllMessageIds()
{
    static const std::vector<MessageId> ids = [] {
        std::vector<MessageId> all;
        for (std::size_t i = 0; i < std::size(kTexts); ++i) {
            all.push_back(static_cast<MessageId>(i));
        }
        return all;
    }();
    return ids;
}

std::string_view JapaneseSystemReason(int code)
{
    switch (code) {
// The reverse of kTexts: message rows vanish and each reason row becomes a case. Two rows whose
// codes have the same value would not compile.
#define QUILLANE_MESSAGE(id, english, japanese)
#define QUILLANE_SYSTEM_REASON(errorCode, japanese)                                                \
    case errorCode:                                                                                \
        return japanese;
#include "base/MessageTable.h"
#undef QUILLANE_SYSTEM_REASON
#undef QUILLANE_MESSAGE
    default:
        return {};
    }
}

std::string MessageField::Text(Language language) const
{
    if (const auto* text = std::get_if<std::string>(&value_)) {
        return *text;
    }
    if (const auto* inner = std::get_if<std::shared_ptr<const Message>>(&value_)) {
        return (*inner)->Text(language);
    }
    const int code = std::get<SystemReason>(value_).code;
    if (language == Language::Japanese) {
        if (const std::string_view japanese = JapaneseSystemReason(code); !japanese.empty()) {
            return std::string(japanese);
        }
    }
    // Also reached in Japanese for a code the table lacks. The text is copied into the returned
    // string at once, as a later strerror call may overwrite its buffer.
    return std::strerror(code);
}

const Message* MessageField::Inner() const
{
    const auto* inner = std::get_if<std::shared_ptr<const Message>>(&value_);
    return inner ? inner->get() : nullptr;
}

std::string Message::Text(Language language) const
{
    const std::string_view pattern =
        language == Language::English ? TextsOf(id_).english : TextsOf(id_).japanese;
    std::string out;
    out.reserve(pattern.size() + 32);
    std::size_t i = 0;
    while (i < pattern.size()) {
        // "{N}" is field N; any other brace ("{...}") is text.
        if (pattern[i] == '{') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            // "{12}" gives 1, then 1 * 10 + 2 = 12. In "{}" or "{...}" j stays at i + 1, so the
            // brace is copied as text.
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                index = index * 10 + static_cast<std::size_t>(pattern[j] - '0');
                ++j;
            }
            if (j > i + 1 && j < pattern.size() && pattern[j] == '}') {
                // A number with no field leaves nothing in the output: with two fields, "{2}"
                // disappears. Inserted text is not scanned again, so a path containing "{0}" stays
                // as written.
                if (index < fields_.size()) {
                    out += fields_[index].Text(language);
                }
                i = j + 1;
                continue;
            }
        }
        out += pattern[i];
        ++i;
    }
    return out;
}

const Message* MessageOf(const std::exception& error)
{
    // The cast goes sideways from std::exception to the other base of Raised, so `error` must be
    // the caught object itself, not a copy sliced to std::exception. The pointer lives only as
    // long as `error`.
    const auto* carrier = dynamic_cast<const MessageCarrier*>(&error);
    return carrier ? &carrier->Said() : nullptr;
}

Message AsMessage(const std::exception& error)
{
    if (const Message* message = MessageOf(error)) {
        return *message;
    }
    return Message(MessageId::Unexpected, {std::string(error.what())});
}

Message PlacedBefore(std::string place, const std::exception& error)
{
    if (const Message* message = MessageOf(error)) {
        return Placed(std::move(place), *message);
    }
    // The place goes inside the single field, so the Japanese sentence encloses "PLACE: what()"
    // whole.
    return Message(MessageId::Unexpected, {std::move(place) + ": " + error.what()});
}

std::string JapaneseOf(const std::exception& error)
{
    return AsMessage(error).Japanese();
}

} // namespace quillane
