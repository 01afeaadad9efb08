// A failure as a value: an id (base/MessageTable.h) and its fields, said in
// English (the command line, what()) or in Japanese (the windows) by one
// renderer, so that no front end ever parses an English sentence.
#pragma once

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quillane {

enum class MessageId {
#define QUILLANE_MESSAGE(id, english, japanese) id,
#include "base/MessageTable.h"
#undef QUILLANE_MESSAGE
};

enum class Language { English, Japanese };

// An errno value as a field: strerror's text in English, the table's own
// words in Japanese.
struct SystemReason {
    int code = 0;
};

class Message;

// One field of a message: a text that stands as it is in both languages
// (a path, a value as written, a number), a message of its own (a wrapped
// reason, a word said differently in each language), or a system reason.
class MessageField {
public:
    MessageField(std::string text) : value_(std::move(text)) {}
    MessageField(const char* text) : value_(std::string(text)) {}
    MessageField(std::string_view text) : value_(std::string(text)) {}
    template <class Integer,
              std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool> &&
                                   !std::is_same_v<Integer, char>,
                               int> = 0>
    MessageField(Integer number) : value_(std::to_string(number))
    {
    }
    MessageField(Message message);
    MessageField(SystemReason reason) : value_(reason) {}

    std::string Text(Language language) const;
    // The message this field holds, or null for a text or a system reason.
    const Message* Inner() const;

private:
    std::variant<std::string, std::shared_ptr<const Message>, SystemReason> value_;
};

class Message {
public:
    Message(MessageId id, std::vector<MessageField> fields = {})
        : id_(id), fields_(std::move(fields))
    {
    }

    MessageId Id() const { return id_; }
    const std::vector<MessageField>& Fields() const { return fields_; }

    std::string Text(Language language) const;
    std::string English() const { return Text(Language::English); }
    std::string Japanese() const { return Text(Language::Japanese); }

private:
    MessageId id_;
    std::vector<MessageField> fields_;
};

inline MessageField::MessageField(Message message)
    : value_(std::make_shared<const Message>(std::move(message)))
{
}

// "{0}: {1}": a place in front of a reason, the same in both languages.
inline Message Placed(MessageField place, Message reason)
{
    return Message(MessageId::Placed, {std::move(place), std::move(reason)});
}

// The templates of an id, for the tests and the guide's check.
std::string_view EnglishTemplate(MessageId id);
std::string_view JapaneseTemplate(MessageId id);
// Every id of the table, in table order.
const std::vector<MessageId>& AllMessageIds();
// The Japanese words for an errno value, or empty when the table has none.
std::string_view JapaneseSystemReason(int code);

// What an exception of ours carries beside its type.
class MessageCarrier {
public:
    explicit MessageCarrier(Message message) : message_(std::move(message)) {}
    virtual ~MessageCarrier() = default;
    const Message& Said() const { return message_; }

private:
    Message message_;
};

// An exception of type Base (std::runtime_error, std::invalid_argument, a
// layer's own error type) whose what() is the message's English.
template <class Base> class Raised : public Base, public MessageCarrier {
public:
    explicit Raised(Message message) : Base(message.English()), MessageCarrier(std::move(message))
    {
    }
};

using Failure = Raised<std::runtime_error>;

// The message an exception carries, or null for one that is not ours.
const Message* MessageOf(const std::exception& error);

// The exception in Japanese: its message, or for a failure that is not ours
// (std::bad_alloc, a library's text) a sentence that says so around what().
std::string JapaneseOf(const std::exception& error);
// The exception as a value: its message, or what() as MessageId::Unexpected.
Message AsMessage(const std::exception& error);
// "PLACE: reason" for an exception caught to name where it happened: ours
// stays a value inside; one that is not ours is said as it was, whole.
Message PlacedBefore(std::string place, const std::exception& error);

} // namespace quillane
