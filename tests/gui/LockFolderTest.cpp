// The single-instance lock of the desktop program, without a runtime folder
// and with one: kept in a folder only the user may enter, so that what
// another user plants in the shared temporary folder (a link, a folder of
// theirs, a folder open to all) is refused with a reason instead of keeping
// the program from starting, and the user's own leftovers (a lock of a copy
// that died, junk, a socket file) never stop it.
#include "WindowTests.h"

#include "app/gui/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillane::gui;
using namespace quillane::gui::testing;

namespace {
// What a row does to the user's folder before the lock is taken, given its
// path. Named, so that Qt registers it under a name of its normal form.
using PrepareFolder = std::function<void(const QString& folder)>;
} // namespace

Q_DECLARE_METATYPE(PrepareFolder)

class LockFolderTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lockFolderIsTheUsersAlone_data();
    void lockFolderIsTheUsersAlone();
    void programThatCannotLockSaysWhy();

private:
    // The user's folder in the temporary folder ($TMPDIR is ours).
    QString UserFolder() const
    {
        return temp_->filePath(QStringLiteral("quillane-%1").arg(::getuid()));
    }

    std::unique_ptr<QTemporaryDir> temp_;
    QByteArray tmpdir_;
    QByteArray runtime_;
};

void LockFolderTest::init()
{
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    tmpdir_ = qgetenv("TMPDIR");
    runtime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(temp_->path()));
    qunsetenv("XDG_RUNTIME_DIR");
}

void LockFolderTest::cleanup()
{
    for (const auto& [name, value] :
         {std::pair{"TMPDIR", tmpdir_}, {"XDG_RUNTIME_DIR", runtime_}}) {
        if (value.isEmpty()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    temp_.reset();
}

void LockFolderTest::lockFolderIsTheUsersAlone_data()
{
    using Prepare = PrepareFolder;
    QTest::addColumn<Prepare>("prepare"); // given the user's folder's path
    QTest::addColumn<QString>("refused"); // what the reason says; empty: taken
    const auto makeFolder = [](mode_t mode) {
        return [mode](const QString& folder) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode) == 0);
        };
    };
    QTest::newRow("none yet: made 0700") << Prepare([](const QString&) {}) << QString();
    QTest::newRow("own 0700 folder") << Prepare(makeFolder(0700)) << QString();
    QTest::newRow("own leftovers: junk lock, socket file") << Prepare([=](const QString& folder) {
        makeFolder(0700)(folder);
        QFile lock(folder + "/quillane-gui.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("not a lock of ours\n");
        QFile socket(folder + "/quillane-gui.lock.socket");
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }) << QString();
    QTest::newRow("a planted link to a folder") << Prepare([](const QString& folder) {
        QVERIFY(QDir().mkdir(folder + "-target"));
        QVERIFY(QFile::link(folder + "-target", folder));
    }) << QStringLiteral("is a symbolic link");
    QTest::newRow("a planted file") << Prepare([](const QString& folder) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }) << QStringLiteral("is not a folder");
    QTest::newRow("a folder open to others")
        << Prepare(makeFolder(0755)) << QStringLiteral("may be entered by other users (mode 0755)");
    QTest::newRow("a folder others may write")
        << Prepare(makeFolder(01777)) << QStringLiteral("(mode 1777)");
    // Only the superuser can give a folder away; elsewhere the row is the
    // first one again.
    if (::getuid() == 0) {
        QTest::newRow("a folder of another user") << Prepare([=](const QString& folder) {
            makeFolder(0700)(folder);
            QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
        }) << QStringLiteral("belongs to another user (uid 65534");
    }
}

void LockFolderTest::lockFolderIsTheUsersAlone()
{
    QFETCH(PrepareFolder, prepare);
    QFETCH(QString, refused);
    prepare(UserFolder());
    SingleInstance first({});
    if (!refused.isEmpty()) {
        QVERIFY(!first.Acquire());
        QVERIFY2(first.Problem().contains(UserFolder()) && first.Problem().contains(refused),
                 qPrintable(first.Problem()));
        // Nothing was written through what another user planted.
        QVERIFY(!QFile::exists(UserFolder() + "-target/quillane-gui.lock"));
        return;
    }
    QVERIFY2(first.Acquire(), qPrintable(first.Problem()));
    struct stat status {};
    QVERIFY(::lstat(QFile::encodeName(UserFolder()).constData(), &status) == 0);
    QVERIFY(S_ISDIR(status.st_mode));
    QCOMPARE(status.st_mode & 07777, mode_t{0700});
    QCOMPARE(first.SocketPath(), UserFolder() + "/quillane-gui.lock.socket");
    // A second copy is kept out and brings the first to the front.
    QSignalSpy activated(&first, &SingleInstance::activationRequested);
    {
        SingleInstance second({});
        QVERIFY(!second.Acquire());
        QVERIFY2(second.Problem().isEmpty(), qPrintable(second.Problem()));
    }
    QTRY_COMPARE(activated.count(), 1);
    // Released, the lock is free again at once.
    first.Release();
    SingleInstance third({});
    QVERIFY2(third.Acquire(), qPrintable(third.Problem()));
}

void LockFolderTest::programThatCannotLockSaysWhy()
{
    // The runtime folder when it is the user's alone; one open to others is
    // passed over for the temporary folder's.
    QTemporaryDir runtime;
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0700) == 0);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QCOMPARE(SingleInstance::DefaultLock().lockPath, runtime.filePath("quillane-gui.lock"));
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), 0755) == 0);
    QCOMPARE(SingleInstance::DefaultLock().lockPath, UserFolder() + "/quillane-gui.lock");
    qunsetenv("XDG_RUNTIME_DIR");

    // The program itself: one line on stderr that names the folder, a
    // failed exit.
    QVERIFY(QDir().rmdir(UserFolder()));
    QVERIFY(QDir().mkdir(temp_->filePath("elsewhere")));
    QVERIFY(QFile::link(temp_->filePath("elsewhere"), UserFolder()));
    const QString definitions = temp_->filePath("definitions");
    QVERIFY(QDir().mkdir(definitions));
    for (const char* name : {"Pattern.ini", "Combination.ini"}) {
        QVERIFY(QFile::copy(QString(QUILLANE_SOURCE_DIR) + "/tests/replay/definitions/" + name,
                            definitions + "/" + name));
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TMPDIR", temp_->path());
    environment.remove("XDG_RUNTIME_DIR");
    program.setProcessEnvironment(environment);
    program.start(QCoreApplication::applicationDirPath() + "/../quillane",
                  {"gui", "--definitions", definitions});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(err.contains("quillane: " + UserFolder() + ": is a symbolic link"), qPrintable(err));
    QVERIFY(QDir(temp_->filePath("elsewhere")).isEmpty());
}

namespace {
const RegisterWindowTest<LockFolderTest> registered;
}

#include "LockFolderTest.moc"
