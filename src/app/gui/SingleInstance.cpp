// The lock file and the local socket of the running copy.
#include "app/gui/SingleInstance.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString Mode(mode_t mode)
{
    return QStringLiteral("%1").arg(static_cast<unsigned>(mode & 07777), 4, 8, QLatin1Char('0'));
}

// Why `folder` is no place for the lock: empty when it is a folder (not a
// link) of this user's that no one else may enter.
QString FolderProblem(const QString& folder, bool linkAllowed)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat status {};
    if ((linkAllowed ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) !=
        0) {
        return QStringLiteral("%1: cannot look at the folder of the program's lock: %2")
            .arg(folder, SystemReason(errno));
    }
    if (S_ISLNK(status.st_mode)) {
        return QStringLiteral("%1: is a symbolic link, not a folder of this user's; the "
                              "program keeps its lock in a folder only you may enter: remove it")
            .arg(folder);
    }
    if (!S_ISDIR(status.st_mode)) {
        return QStringLiteral("%1: is not a folder; the program keeps its lock in a folder "
                              "only you may enter: remove it")
            .arg(folder);
    }
    if (status.st_uid != ::getuid()) {
        return QStringLiteral("%1: the folder of the program's lock belongs to another user "
                              "(uid %2, not %3): remove it")
            .arg(folder)
            .arg(status.st_uid)
            .arg(::getuid());
    }
    if ((status.st_mode & 0077) != 0) {
        return QStringLiteral("%1: the folder of the program's lock may be entered by other "
                              "users (mode %2): chmod 700 %1")
            .arg(folder, Mode(status.st_mode));
    }
    return {};
}

} // namespace

SingleInstance::SingleInstance(QString lockPath, QObject* parent)
    : QObject(parent), lockPath_(std::move(lockPath))
{
}

SingleInstance::~SingleInstance()
{
    Release();
}

void SingleInstance::SetHandOver(QStringList drawings, QStringList maps)
{
    handDrawings_ = std::move(drawings);
    handMaps_ = std::move(maps);
}

SingleInstance::Place SingleInstance::DefaultLock()
{
    // The runtime folder is the user's alone by its standard; one that is
    // not (a mistaken setting) is passed over.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) &&
        FolderProblem(runtime, true).isEmpty()) {
        return {runtime + QStringLiteral("/quillane-gui.lock"), {}};
    }
    // The shared temporary folder ($TMPDIR, else /tmp) gets a folder of the
    // user's own; mkdir makes it only where nothing stands, so one that is
    // there already is looked at as it is.
    const QString folder = QDir::tempPath() + QStringLiteral("/quillane-%1").arg(::getuid());
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        return {{},
                QStringLiteral("%1: cannot make the folder of the program's lock: %2")
                    .arg(folder, SystemReason(errno))};
    }
    if (QString problem = FolderProblem(folder, false); !problem.isEmpty()) {
        return {{}, problem};
    }
    return {folder + QStringLiteral("/quillane-gui.lock"), {}};
}

bool SingleInstance::Acquire()
{
    if (Held()) {
        return true;
    }
    problem_.clear();
    if (lockPath_.isEmpty()) {
        const Place place = DefaultLock();
        if (!place.problem.isEmpty()) {
            problem_ = place.problem;
            return false;
        }
        lockPath_ = place.lockPath;
    }
    const int fd = ::open(QFile::encodeName(lockPath_).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        problem_ = QStringLiteral("%1: cannot open the program's lock: %2")
                       .arg(lockPath_, SystemReason(errno));
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        problem_ =
            QStringLiteral("%1: the program's lock is not a plain file: remove it").arg(lockPath_);
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) {
            problem_ = QStringLiteral("%1: cannot take the program's lock: %2")
                           .arg(lockPath_, SystemReason(error));
        } else if (!AskRunningCopy()) {
            problem_ = QStringLiteral("%1: another copy of the program holds the lock but did "
                                      "not answer; close it, or wait until it does")
                           .arg(lockPath_);
        }
        return false;
    }
    // The holder's process, for a user who looks; the lock works without.
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    [[maybe_unused]] const bool noted =
        ::ftruncate(fd, 0) == 0 &&
        ::write(fd, pid.constData(), static_cast<std::size_t>(pid.size())) == pid.size();
    fd_ = fd;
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
    if (fd_ >= 0) {
        // Closing the file lets the kernel lock go; the file stays, for the
        // next copy to lock again.
        ::close(fd_);
        fd_ = -1;
    }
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
