// The tool window on screen: every widget made from F_Main's control table,
// the user's input handed to F_Main, and the widgets refreshed from it.
#pragma once

#include "tool/F_Main.h"

#include <QDialog>
#include <QGroupBox>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QButtonGroup;
class QLineEdit;
class QListWidget;
class QWidget;

namespace quillane::gui {

// A frame as the window was laid out: its caption sits on the top border,
// so the controls placed a caption's height below the frame's top lie
// inside it, clear of the border.
class FrameBox final : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

    QRect CaptionRect() const;
    // The border, its top line through the middle of the caption.
    QRect BorderRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Pixels for a length in twips at the given dots per inch: 1440 twips an
// inch, so 15 twips a pixel at 96 dpi.
int TwipsToPixels(int twips, double dpi);

class ToolWindow final : public QDialog, public tool::WindowServices {
    Q_OBJECT

public:
    // `anotherInstance` tells whether another copy of the program runs (it
    // holds the program's lock).
    ToolWindow(host::HostFactory& factory, tool::ProgramFiles files,
               std::function<bool()> anotherInstance);
    ~ToolWindow() override;

    // Start-up of the window model; false when another instance runs (the
    // window is then closed already).
    bool Load();

    tool::F_Main& Model() { return *model_; }
    // The widget made for control `name` ("cmdStart", "optPolyLineType(1)").
    QWidget* ControlWidget(const std::string& name) const;

    // tool::WindowServices
    bool AnotherInstanceRunning() override;
    void KeepOnTop() override;
    void SendKeys(std::string_view keys) override;
    void WindowClosed() override;
    void ControlsChanged() override;
    void SettingsNotSaved(const Message& reason) override;

signals:
    // The window has closed because the model closed it.
    void windowClosed();
    // A window event handler failed; the message names what went wrong.
    void failed(const QString& message);
    // The user used a control (the kind, curve type or magnification may
    // have changed).
    void controlsChanged();
    // The settings of a drawn legend line were not saved; the message says
    // why, in Japanese.
    void settingsNotSaved(const QString& message);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void BuildControls();
    QWidget* MakeControl(const tool::Control& control, QWidget* parent);
    void Refresh();
    // The characters of `text` that the magnification's key filter lets in.
    static QString PassingCharacters(const QString& text);
    // Runs a handler of the model; a failure is reported, not thrown into Qt.
    template <typename Handler> void Guarded(Handler&& handler);

    std::unique_ptr<tool::F_Main> model_;
    std::map<std::string, QWidget*> widgets_;
    QListWidget* list_ = nullptr;
    QLineEdit* magText_ = nullptr;
    QButtonGroup* curveButtons_ = nullptr;
    QButtonGroup* dirButtons_ = nullptr;
    std::function<bool()> anotherInstance_;
    double dpi_ = 96.0;
    bool refreshing_ = false;
    bool closing_ = false;
};

} // namespace quillane::gui
