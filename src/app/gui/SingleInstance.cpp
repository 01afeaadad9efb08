// The lock file and the local socket of the running copy.
#include "app/gui/SingleInstance.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>
#include <QVariant>

namespace quillane::gui {

namespace {

// What a second copy sends: a line per file ("drawing\tPATH",
// "map\tPATH"), then the line that ends the request. The running copy
// answers "ok" or "failed\tREASON".
constexpr char kActivate[] = "activate\n";
constexpr char kDrawing[] = "drawing\t";
constexpr char kMap[] = "map\t";
constexpr char kOk[] = "ok\n";
constexpr char kFailed[] = "failed\t";
constexpr int kAnswerMilliseconds = 1000;
// The running copy checks the files before it answers.
constexpr int kHandOverMilliseconds = 10000;

} // namespace

void SingleInstance::SetHandOver(QStringList drawings, QStringList maps)
{
    handDrawings_ = std::move(drawings);
    handMaps_ = std::move(maps);
}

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
                // The request may come in pieces: kept until its last line.
                QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                if (!request.startsWith(kActivate) && !request.contains(QByteArray("\n") + kActivate)) {
                    socket->setProperty("request", request);
                    return;
                }
                socket->write(Answer(request));
                socket->flush();
                socket->disconnectFromServer();
                emit activationRequested();
            });
        }
    });
}

QByteArray SingleInstance::Answer(const QByteArray& request)
{
    QStringList drawings;
    QStringList maps;
    for (const QByteArray& line : request.split('\n')) {
        if (line.startsWith(kDrawing)) {
            drawings << QString::fromUtf8(line.mid(qsizetype(sizeof kDrawing) - 1));
        } else if (line.startsWith(kMap)) {
            maps << QString::fromUtf8(line.mid(qsizetype(sizeof kMap) - 1));
        }
    }
    const QString failure =
        opener_ && (!drawings.isEmpty() || !maps.isEmpty()) ? opener_(drawings, maps) : QString();
    if (failure.isEmpty()) {
        return kOk;
    }
    QString line = failure;
    line.replace('\n', ' ');
    return kFailed + line.toUtf8() + '\n';
}

bool SingleInstance::AskRunningCopy()
{
    handOverFailure_.clear();
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(kAnswerMilliseconds)) {
        return false;
    }
    QByteArray request;
    for (const QString& path : handDrawings_) {
        request += kDrawing + path.toUtf8() + '\n';
    }
    for (const QString& path : handMaps_) {
        request += kMap + path.toUtf8() + '\n';
    }
    request += kActivate;
    socket.write(request);
    // Waited for with the events running, so that a running copy in this
    // same process (as in the tests) can answer too.
    QByteArray answer;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        answer += socket.readAll();
        if (answer.endsWith('\n')) {
            loop.quit();
        }
    });
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    timeout.start(kHandOverMilliseconds);
    if (!answer.endsWith('\n')) {
        loop.exec();
    }
    answer += socket.readAll();
    socket.disconnectFromServer();
    if (answer.startsWith(kFailed)) {
        handOverFailure_ = QString::fromUtf8(answer.mid(qsizetype(sizeof kFailed) - 1)).trimmed();
    }
    return !answer.isEmpty();
}

} // namespace quillane::gui
