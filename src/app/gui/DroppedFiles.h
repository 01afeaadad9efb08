// What a drag brings to the drawing window or its layers panel.
#pragma once

#include <QStringList>

class QMimeData;

namespace quillane::gui {

// The local files that a drag carries; none when it carries anything else
// (a link to a web page, text).
QStringList DroppedLocalFiles(const QMimeData* data);

} // namespace quillane::gui
