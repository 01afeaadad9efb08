// Qt's own texts in the language of the rest of the program.
#pragma once

class QCoreApplication;

namespace quillane::gui {

// Loads Qt's Japanese texts (the buttons of message boxes, the file
// dialogs), so that they match the program's own Japanese texts whatever
// the user's locale. False when they are not installed: Qt's English
// texts stay.
bool InstallQtTranslations(QCoreApplication& app);

} // namespace quillane::gui
