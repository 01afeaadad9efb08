// The QGIS plugin: a toolbar button and a menu entry 保安林凡例 that open the
// tool window over the QGIS host, and the menu entries that choose the
// legend layer and the legend scale.
#pragma once

#include "app/qgis/QgisHost.h"
#include "tool/ProgramFiles.h"

#include <qgisplugin.h>

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QgisInterface;
class QgsDockWidget;

namespace quillane::gui {
class ToolWindow;
}

namespace quillane::qgis {

class LegendProvider;

class LegendPlugin final : public QObject, public QgisPlugin {
    Q_OBJECT

public:
    explicit LegendPlugin(QgisInterface* iface);
    ~LegendPlugin() override;

    void initGui() override;
    void unload() override;

    // Opens the tool window, or brings the open one forward.
    void OpenToolWindow();
    void ChooseActiveLayer();
    void AskLegendScale();
    // 保安林凡例で分類: the active layer styled by the kind in a field.
    void ClassifyByKind();
    // 形状に変換: the active layer's legend lines (the selected ones, if
    // any) into their legends' geometry in a new layer.
    void ConvertToShapes();

    gui::ToolWindow* Window() const;
    QgisHost* Host() const { return host_.get(); }

private:
    // The legend scale in force, in the panel's title.
    void ShowScale();

    QgisInterface* iface_;
    std::unique_ptr<QgisHost> host_;
    QPointer<gui::ToolWindow> window_;
    // The panel that holds the window.
    QPointer<QgsDockWidget> dock_;
    QAction* open_ = nullptr;
    QAction* chooseLayer_ = nullptr;
    QAction* scale_ = nullptr;
    QAction* classify_ = nullptr;
    QAction* shapes_ = nullptr;
    // Owned by QGIS's processing registry while registered.
    LegendProvider* provider_ = nullptr;
};

// The definition and settings files of the plugin: beside the plugin's own
// file (as in the build), else the installed definitions; QUILLANE_DEFINITIONS
// names a folder for all three.
tool::ProgramFiles PluginProgramFiles();

} // namespace quillane::qgis
