// What a drag brings to the drawing window or its layers panel.
#pragma once

#include <QStringList>

class QMimeData;

namespace quillane::gui {

// The local files that a drag carries; none when it carries anything else
// (a link to a web page, text).
QStringList DroppedLocalFiles(const QMimeData* data);

// The files among `paths` that are read with another of them rather than on
// their own are left out: a Shapefile's .shx, .dbf, .prj, .cpg and its
// indexes beside its .shp, a picture's world file (.pgw, .tfw, .wld, ...)
// and .aux.xml beside it. A user who drags a whole Shapefile drops them
// all.
QStringList WithoutCompanionFiles(const QStringList& paths);

} // namespace quillane::gui
