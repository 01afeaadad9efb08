// One run of the desktop program: the built-in host, its drawing window and
// the tool window, and the program's end when the user is done with both.
#pragma once

#include "app/gui/DrawingWindow.h"
#include "app/gui/SingleInstance.h"
#include "app/gui/ToolWindow.h"
#include "cad/model/BuiltinHost.h"
#include "tool/ProgramFiles.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace quillane::gui {

struct GuiOptions {
    // Pattern.ini, Combination.ini and ZudeVava.ini.
    tool::ProgramFiles files;
    // The drawing that Start opens; empty for a new, unsaved one.
    QString drawingPath;
    // Map files put beneath that drawing (or a new one) as reference maps.
    QStringList mapPaths;
    // The file that marks a running instance; empty for the user's default.
    QString lockPath;
};

class GuiSession final : public QObject {
    Q_OBJECT

public:
    explicit GuiSession(GuiOptions options);
    ~GuiSession() override;

    // Loads the drawing file (when it exists) with the maps and shows the
    // tool window. False when the program ends at once: another instance
    // runs, the drawing file cannot be read or a map cannot be added
    // (Failure() says why).
    bool Open();
    // Why Open failed, in one line; empty when the drawing window has
    // reported it.
    const QString& Failure() const { return failure_; }

    cad::BuiltinHost& Host() { return *host_; }
    ToolWindow& Tool() { return *tool_; }
    DrawingWindow& Drawing() { return *drawing_; }
    bool Finished() const { return finished_; }

    // Where the single-instance lock lies unless told otherwise.
    static QString DefaultLockPath();
    // The program's lock, held from Open until both windows are closed.
    SingleInstance& Instance() { return *instance_; }

    // Shows the tool window: brought to the front while it is open, else
    // opened anew (its settings read again), as a host starts its add-in.
    void StartLegendTool();

signals:
    // Both windows are closed: the program ends.
    void finished();
    // Another copy was started and this one came to the front.
    void activated();

protected:
    // While a pick goes on, Enter, Backspace and Escape reach the tool from
    // every window of the program.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The files a second copy of the program was started with, opened here
    // (SecondStart.cpp): the reason when one does not exist.
    QString TakeHandedFiles(const QStringList& drawings, const QStringList& maps);
    // The drawing window's kept settings, beside the tool's.
    QString KeptSettingsPath() const;
    // The legend kind chosen in the tool window, kept as its name when the
    // window closes and chosen again when it opens (Ctrl+L, the next run):
    // KeptKind.cpp.
    void KeepKind();
    void ChooseKeptKind();
    void CheckFinished();
    void MakeToolWindow();
    void BringToFront();

    GuiOptions options_;
    std::unique_ptr<cad::BuiltinHost> host_;
    SingleInstance* instance_ = nullptr;
    std::unique_ptr<DrawingWindow> drawing_;
    std::unique_ptr<ToolWindow> tool_;
    bool toolClosed_ = false;
    bool drawingShown_ = false;
    bool finished_ = false;
    QString failure_;
};

} // namespace quillane::gui
