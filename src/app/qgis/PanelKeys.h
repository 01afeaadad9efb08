// Keys pressed in the tool's panel while a legend line is being picked go
// to the pick, as they would on the map: clicking the panel mid-pick (to
// change the kind, say) does not lose Enter, Escape or Backspace.
#pragma once

class QWidget;

namespace quillane::qgis {

class QgisHost;

// Watches `panel` and every widget in it (made so far) for as long as it
// lives. Backspace stays with a text box that has the focus (it edits the
// text); Enter and Escape always go to the pick while one runs.
void PassPickKeysToTool(QWidget& panel, QgisHost& host);

} // namespace quillane::qgis
