// One running copy of the desktop program per user: a lock file held as
// long as any of its windows is open, and a local socket beside it through
// which a second copy asks the running one to come to the front.
#pragma once

#include <QObject>
#include <QString>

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

    // Takes the lock and listens for other copies. False when another copy
    // holds it: that copy has then been asked to come to the front.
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
    bool AskRunningCopy() const;

    QString lockPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer* server_ = nullptr;
};

} // namespace quillane::gui
