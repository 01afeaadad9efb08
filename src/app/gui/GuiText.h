// Text of the toolkit-free model (UTF-8) as Qt text.
#pragma once

#include <QString>

#include <string_view>

namespace quillane::gui {

inline QString Utf8Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace quillane::gui
