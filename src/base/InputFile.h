// Input files that are read whole: only a regular file is one. A folder, a
// pipe, a device or a socket named as such a file is refused by one rule,
// before anything waits on it.
#pragma once

#include "base/Message.h"

#include <optional>
#include <string>

namespace quillane {

// Opens `path` for reading without waiting: a pipe without a writer would
// hold an ordinary open for ever. Returns the descriptor (close-on-exec),
// or -1 with errno set.
int OpenInputFile(const std::string& path);

// What the file open at `fd` is when it is not a regular file ("a folder",
// "a pipe", "a socket", "a device", "a special file", as MessageId::Kind...
// words); none for a
// regular file. The caller says "PATH: is a folder, not a drawing file".
std::optional<Message> NotRegularFile(int fd);

} // namespace quillane
