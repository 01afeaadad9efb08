// Starting the Qt application of the desktop program.
#include "app/gui/RunGui.h"

#include "app/gui/FontAliases.h"
#include "app/gui/GuiSession.h"
#include "app/gui/QtTranslations.h"

#include <QApplication>
#include <QIcon>

#include <stdexcept>

namespace quillane::gui {

int RunGui(int argc, char** argv, const tool::ProgramFiles& files, const std::string& drawingPath,
           const std::vector<std::string>& maps)
{
    // fontconfig reads its configuration when the application starts.
    InstallFontAliases();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quillane");
    // The desktop entry and icon that an installed program brings along
    // (quillane.desktop, the theme's "quillane"); without them nothing
    // changes.
    QGuiApplication::setDesktopFileName(QStringLiteral("quillane"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("quillane")));
    InstallQtTranslations(app);
    // The session decides when the program ends: the tool window may close
    // while the drawing window stays, and the drawing window is hidden until
    // Start.
    QApplication::setQuitOnLastWindowClosed(false);

    GuiOptions options;
    options.files = files;
    options.drawingPath = QString::fromStdString(drawingPath);
    for (const std::string& map : maps) {
        options.mapPaths << QString::fromStdString(map);
    }
    GuiSession session(std::move(options));
    QObject::connect(&session, &GuiSession::finished, &app, &QApplication::quit);
    if (!session.Open()) {
        // Another instance runs and took the files (if any): this one
        // closes at once, which is no failure. A file it could not take
        // is named there and in the one line of a failing command.
        if (session.Tool().Model().Closed() && session.Failure().isEmpty()) {
            if (!session.Instance().HandOverFailure().isEmpty()) {
                throw std::runtime_error(session.Instance().HandOverFailure().toStdString());
            }
            return 0;
        }
        // The window or the drawing could not be read: shown to the user
        // already, and the one line on stderr that every failing command
        // gives.
        const QString failure =
            session.Failure().isEmpty() ? session.Drawing().LastFailure() : session.Failure();
        throw std::runtime_error(failure.isEmpty() ? std::string("the tool window could not start")
                                                   : failure.toStdString());
    }
    return QApplication::exec();
}

} // namespace quillane::gui
