// One running copy of the desktop program per user: a lock file held as
// long as any of its windows is open, and a local socket beside it through
// which a second copy asks the running one to come to the front and hands
// it the files it was started with.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace quillane::gui {

class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // `lockPath` is the lock file; the socket is the same path with
    // ".socket" added.
    explicit SingleInstance(QString lockPath, QObject* parent = nullptr);
    ~SingleInstance() override;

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
    // holds it: that copy has then been asked to come to the front (and
    // handed the files).
    bool Acquire();
    void Release();
    bool Held() const { return lock_ != nullptr; }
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
    QStringList handDrawings_;
    QStringList handMaps_;
    Opener opener_;
    QString handOverFailure_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace quillane::gui
