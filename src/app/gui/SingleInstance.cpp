// The lock file and the local socket of the running copy.
#include "app/gui/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

namespace quillane::gui {

namespace {

// What a second copy sends; the running copy answers nothing.
constexpr char kActivate[] = "activate\n";
constexpr int kAnswerMilliseconds = 1000;

} // namespace

SingleInstance::SingleInstance(QString lockPath, QObject* parent)
    : QObject(parent), lockPath_(std::move(lockPath))
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

bool SingleInstance::Acquire()
{
    if (Held()) {
        return true;
    }
    auto lock = std::make_unique<QLockFile>(lockPath_);
    // A lock left by a program that died is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        AskRunningCopy();
        return false;
    }
    lock_ = std::move(lock);
    Listen();
    return true;
}

void SingleInstance::Release()
{
    if (server_ != nullptr) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    lock_.reset();
}

void SingleInstance::Listen()
{
    // Holding the lock, any socket left at the path is a dead copy's.
    QLocalServer::removeServer(SocketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(SocketPath())) {
        // Without the socket the lock still keeps a second copy out; it
        // just cannot bring this one to the front.
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("activate")) {
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
}

bool SingleInstance::AskRunningCopy() const
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kAnswerMilliseconds)) {
        return false;
    }
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(kAnswerMilliseconds);
    socket.disconnectFromServer();
    return sent;
}

} // namespace quillane::gui
