// Wiring the tool window, the drawing window and the built-in host together.
#include "app/gui/GuiSession.h"

#include "tool/F_Main.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace quillane::gui {

GuiSession::GuiSession(GuiOptions options)
    : options_(std::move(options)), host_(std::make_unique<cad::BuiltinHost>()),
      drawing_(std::make_unique<DrawingWindow>(*host_))
{
    const QString lock = options_.lockPath.isEmpty() ? DefaultLockPath() : options_.lockPath;
    tool_ = std::make_unique<ToolWindow>(*host_, options_.files, lock);
    connect(drawing_.get(), &DrawingWindow::toolStarted, this, [this] {
        drawingShown_ = true;
        // Side by side: the drawing window right of the tool window.
        const QRect tool = tool_->frameGeometry();
        drawing_->move(tool.right() + 16, std::max(0, tool.top() - 120));
    });
    connect(drawing_.get(), &DrawingWindow::windowClosed, this, [this] {
        drawingShown_ = false;
        CheckFinished();
    });
    connect(tool_.get(), &ToolWindow::windowClosed, this, [this] {
        toolClosed_ = true;
        CheckFinished();
    });
    connect(tool_.get(), &ToolWindow::failed, drawing_.get(), [this](const QString& message) {
        QMessageBox::warning(tool_.get(), QStringLiteral("Quillane"), message);
    });
}

GuiSession::~GuiSession()
{
    // The window model unbinds itself from the host's tool as it goes, so it
    // goes first; the drawing window stops observing the host before the host
    // goes.
    tool_.reset();
    drawing_.reset();
    host_.reset();
}

QString GuiSession::DefaultLockPath()
{
    // Without XDG_RUNTIME_DIR Qt would warn on stderr and pick a folder of
    // its own; the shared temporary folder serves, with the user in the
    // name so that one user's program does not stop another's.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!folder.isEmpty()) {
            return folder + "/quillane-gui.lock";
        }
    }
    return QDir::tempPath() + QStringLiteral("/quillane-gui-%1.lock").arg(::getuid());
}

bool GuiSession::Open()
{
    if (!tool_->Load()) {
        return false;
    }
    if (!options_.drawingPath.isEmpty()) {
        if (QFileInfo::exists(options_.drawingPath)) {
            if (!drawing_->OpenFile(options_.drawingPath)) {
                return false;
            }
        } else {
            // Saved there the first time the user saves.
            drawing_->SetPendingPath(options_.drawingPath);
        }
    }
    if (!options_.mapPaths.isEmpty()) {
        // The maps need a drawing beneath which to lie: the file's, or the
        // one the tool would make on Start.
        if (host_->Documents().empty()) {
            host_->AddDocument(std::string(tool::F_Main::kNewDrawingName));
        }
        drawing_->SyncTabs();
        for (const QString& path : options_.mapPaths) {
            if (const auto problem = drawing_->AddMap(path)) {
                failure_ = QString::fromStdString(problem->EnglishText());
                return false;
            }
        }
    }
    tool_->show();
    return true;
}

void GuiSession::CheckFinished()
{
    if (!finished_ && toolClosed_ && !drawingShown_) {
        finished_ = true;
        emit finished();
    }
}

} // namespace quillane::gui
