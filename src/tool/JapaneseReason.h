// The reasons of failures in the words of the tool window. The messages of
// the definitions, the geometry, the host and the drawing files are English
// (the command line shows them as they are); the window and the drawing
// window show them in Japanese, with the same facts: the file, the line,
// the section, the entry, the values.
#pragma once

#include <string>
#include <string_view>

namespace quillane::tool {

// `english` in Japanese. A message of a kind the table does not know comes
// back inside a Japanese sentence that says so, never as bare English.
std::string JapaneseReason(std::string_view english);

} // namespace quillane::tool
