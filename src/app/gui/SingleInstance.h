// One running copy of the desktop program per user: a lock file held as
// long as any of its windows is open, and a local socket beside it through
// which a second copy asks the running one to come to the front and hands
// it the files it was started with.
//
// Both lie in a folder that only the user may enter, so that no other user
// can plant a file or a link in their place or bind the socket first: the
// runtime folder ($XDG_RUNTIME_DIR), else a folder of the user's own in the
// temporary folder, made 0700 and refused when it is a link, another's, or
// open to others. The lock is a kernel lock on the file (flock), which
// goes with the process that held it: a file left by a copy that died, or
// junk in it, never stops the next copy.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

namespace quillane::gui {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // `lockPath` is the lock file (empty: DefaultLock's); the socket is the
    // same path with ".socket" added.
    explicit SingleInstance(QString lockPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Where the user's lock lies, or why no safe place was found (the
    // folder named, with what is wrong with it).
    struct Place {
        QString lockPath;
        QString problem;
    };
    static Place DefaultLock();

    // The files a second copy hands to the running one (absolute paths):
    // drawings to open in tabs, maps to put beneath the drawing shown.
    void SetHandOver(QStringList drawings, QStringList maps);
    // How the running copy takes the files of a second copy: the reason in
    // one line when it cannot (a file does not exist), empty when it takes
    // them.
    using Opener = std::function<QString(const QStringList& drawings, const QStringList& maps)>;
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    // Why the running copy refused the files handed to it; empty when it
    // took them or there were none.
    const QString& HandOverFailure() const { return handOverFailure_; }

    // Takes the lock and listens for other copies. False when another copy
    // holds it (that copy has then been asked to come to the front, and
    // handed the files) or
    // when the lock cannot be taken; Problem() then says why, and is empty
    // when the running copy answered.
    bool Acquire();
    void Release();
    bool Held() const { return fd_ >= 0; }
    const QString& Problem() const { return problem_; }
    QString SocketPath() const { return lockPath_ + QStringLiteral(".socket"); }

signals:
    // Another copy was started: the running one should show itself.
    void activationRequested();

private:
    void Listen();
    // Tells the copy that holds the lock to come to the front; false when
    // none answered.
    bool AskRunningCopy();
    // The running copy's answer to one request.
    QByteArray Answer(const QByteArray& request);

    QString lockPath_;
    QString problem_;
    int fd_ = -1;
    QStringList handDrawings_;
    QStringList handMaps_;
    Opener opener_;
    QString handOverFailure_;
    QLocalServer* server_ = nullptr;
};

} // namespace quillane::gui
