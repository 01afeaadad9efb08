/*
 * Ties the legend tools into QGIS: the functions at the end let QGIS read the plugin's description
 * and create it, and initGui() then registers the symbol layer type, the Processing provider and
 * the menu actions. The actions share one QgisHost, which holds the target layer and the legend
 * scale, and the docked tool window works through the same host. initGui() has to run before an
 * action's slot, and unload() takes its work down again, with the window going before the host it
 * refers to. Errors caught in the slots are shown in QGIS's message bar.
 */
#include "app/qgis/LegendPlugin.h"

#include "app/gui/ToolWindow.h"
#include "app/qgis/KindRenderer.h"
#include "app/qgis/LegendLayer.h"
#include "app/qgis/LegendProcessing.h"
#include "app/qgis/LegendShapes.h"
#include "app/qgis/PanelKeys.h"
#include "app/qgis/LegendSymbolLayer.h"
#include "app/qgis/QgisTool.h"
#include "base/Message.h"
#include "cad/units/DrawingUnits.h"
#include "tool/F_Main.h"

#include <qgisinterface.h>
#include <qgsapplication.h>
#include <qgsdockwidget.h>
#include <qgscategorizedsymbolrenderer.h>
#include <qgslayertreeview.h>
#include <qgsmapcanvas.h>
#include <qgsmessagebar.h>
#include <qgsprocessingregistry.h>
#include <qgsproject.h>
#include <qgssettings.h>
#include <qgsstatusbar.h>
#include <qgsvectorlayer.h>

#include <QAction>
#include <QFileInfo>
#include <QInputDialog>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace quillane::qgis {

namespace {

const QString kMenu = QStringLiteral("保安林凡例");
// The kind last chosen in the tool window, by name, kept between openings.
const QString kKindSetting = QStringLiteral("quillane/kind");

// The running program is QGIS, so its own path would not help. dladdr is asked which file holds
// the address of PluginProgramFiles, a function of this library, and that file's folder is the
// plugin's. The result is empty when the lookup fails, and callers test for that.
std::string PluginFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PluginProgramFiles), &info) != 0 && info.dli_fname != nullptr) {
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath().toStdString();
    }
    return {};
}

// The quillane command the Processing algorithms run: QUILLANE_COMMAND,
// else the build's beside the plugin's folder, else the one on the PATH
// (the installed /usr/bin/quillane). The definitions are the command's own
// unless QUILLANE_DEFINITIONS names a folder, as for the plugin.
LegendCommand PluginCommand()
{
    LegendCommand command{QStringLiteral("quillane"), {}};
    // A variable that is set but empty counts as not set.
    if (const char* given = std::getenv("QUILLANE_COMMAND"); given != nullptr && *given != '\0') {
        command.program = QString::fromLocal8Bit(given);
    } else if (const QFileInfo built(QString::fromStdString(PluginFolder()) + QStringLiteral("/../quillane"));
               !PluginFolder().empty() && built.isExecutable()) {
        // With the plugin in build/qgis this is build/qgis/../quillane, the program in build. An
        // empty folder is excluded above, because the path would then start at the root of the
        // file system.
        command.program = built.absoluteFilePath();
    }
    if (const char* given = std::getenv("QUILLANE_DEFINITIONS"); given != nullptr && *given != '\0') {
        command.definitions = QString::fromLocal8Bit(given);
    }
    return command;
}

} // namespace

// A folder named by QUILLANE_DEFINITIONS is looked up with the surroundings unchanged. Otherwise
// the plugin's folder takes the place of the executable's, which in this process would be that of
// QGIS. A Pattern.ini beside the plugin leaves the installed place empty; without one, the
// installed folder is offered to the lookup.
tool::ProgramFiles PluginProgramFiles()
{
    if (const char* given = std::getenv("QUILLANE_DEFINITIONS"); given != nullptr && *given != '\0') {
        return tool::LocateProgramFiles(given, tool::CurrentSurroundings()).files;
    }
    tool::Surroundings surroundings = tool::CurrentSurroundings();
    const std::string folder = PluginFolder();
    if (!folder.empty()) {
        surroundings.executableFolder = folder;
        // Installed: QGIS's plugin folder (lib/qgis/plugins) under the same
        // prefix as share/quillane.
        surroundings.installedDefinitions =
            QFileInfo::exists(QString::fromStdString(folder + "/Pattern.ini")) ? "" : QUILLANE_DATA_FROM_QGIS_PLUGINS;
    }
    return tool::LocateProgramFiles("", surroundings).files;
}

// Passes on the description and keeps the interface; registration and the user interface wait for
// initGui().
LegendPlugin::LegendPlugin(QgisInterface* iface)
    : QgisPlugin(kMenu, QStringLiteral("保安林凡例を地図に描く"), QStringLiteral("Vector"),
                 QStringLiteral(QUILLANE_VERSION), QgisPlugin::UI),
      iface_(iface)
{
}

// The window refers to *host_, so it is deleted here, before the members are destroyed. This
// relies on window_ being cleared when its window dies, since unload() or the user may have ended
// it already.
LegendPlugin::~LegendPlugin()
{
    delete window_.data();
}

// Null while no window is open.
gui::ToolWindow* LegendPlugin::Window() const
{
    return window_.data();
}

void LegendPlugin::initGui()
{
    // The symbol layer type first: a project opened next can use it.
    SetLegendDefinitions(PluginProgramFiles());
    // Follows SetLegendDefinitions, so that the definitions are in place before QGIS can make a
    // layer of this type.
    RegisterLegendSymbolLayer();
    provider_ = new LegendProvider(PluginCommand());
    // The pointer is kept only if the registry took the provider, because unload() removes the
    // provider through it.
    if (!QgsApplication::processingRegistry()->addProvider(provider_)) {
        provider_ = nullptr;
    }
    // One host serves successive openings of the window until unload(), so settings kept in it
    // outlast a closed window.
    host_ = std::make_unique<QgisHost>(*iface_->mapCanvas(), *QgsProject::instance());
    // The prompt in QGIS's own message area of the status bar.
    host_->SetMessageSink([this](const QString& text) {
        if (QgsStatusBar* bar = iface_->statusBarIface()) {
            bar->showMessage(text);
        }
        // A refusal is said whole in the message bar too: the status bar
        // cuts a long reason off.
        if (text.startsWith(QString::fromUtf8(tool::F_Main::kFailedPrompt.data(),
                                              static_cast<int>(tool::F_Main::kFailedPrompt.size())))) {
            iface_->messageBar()->pushWarning(kMenu, text);
        }
    });
    // The program's own icon, built into the plugin (packaging/icons).
    open_ = new QAction(QIcon(QStringLiteral(":/quillane/quillane.svg")), kMenu, this);
    open_->setObjectName(QStringLiteral("quillaneOpenToolWindow"));
    open_->setToolTip(QStringLiteral("保安林凡例のツールウィンドウを開く"));
    connect(open_, &QAction::triggered, this, &LegendPlugin::OpenToolWindow);
    chooseLayer_ = new QAction(QStringLiteral("選択中のレイヤを凡例レイヤにする"), this);
    connect(chooseLayer_, &QAction::triggered, this, &LegendPlugin::ChooseActiveLayer);
    scale_ = new QAction(QStringLiteral("凡例の縮尺..."), this);
    connect(scale_, &QAction::triggered, this, &LegendPlugin::AskLegendScale);
    classify_ = new QAction(QStringLiteral("保安林凡例で分類"), this);
    connect(classify_, &QAction::triggered, this, &LegendPlugin::ClassifyByKind);
    shapes_ = new QAction(QStringLiteral("形状に変換"), this);
    connect(shapes_, &QAction::triggered, this, &LegendPlugin::ConvertToShapes);

    // The legend scale is the project's (QgisHost::LegendScale): the panel
    // says the one of the project now open.
    connect(QgsProject::instance(), &QgsProject::readProject, this, &LegendPlugin::ShowScale);
    // readProject covers a project being opened, cleared one that is emptied without another being
    // read.
    connect(QgsProject::instance(), &QgsProject::cleared, this, &LegendPlugin::ShowScale);

    // Additions here need their counterpart in unload(): open_ is in both the toolbar and the
    // menu, the others in the menu alone.
    iface_->addToolBarIcon(open_);
    iface_->addPluginToVectorMenu(kMenu, open_);
    iface_->addPluginToVectorMenu(kMenu, chooseLayer_);
    iface_->addPluginToVectorMenu(kMenu, scale_);
    iface_->addPluginToVectorMenu(kMenu, classify_);
    iface_->addPluginToVectorMenu(kMenu, shapes_);
}

// The order matters. The window goes first because it uses the host, the actions leave QGIS's menu
// and toolbar before they are deleted, and the host goes after both. The null tests cover actions
// that were not made and a provider the registry refused.
void LegendPlugin::unload()
{
    delete window_.data();
    delete dock_.data();
    for (QAction* action : {open_, chooseLayer_, scale_, classify_, shapes_}) {
        if (action != nullptr) {
            iface_->removePluginVectorMenu(kMenu, action);
        }
    }
    if (open_ != nullptr) {
        iface_->removeToolBarIcon(open_);
    }
    delete open_;
    delete chooseLayer_;
    delete scale_;
    delete classify_;
    delete shapes_;
    // Cleared so that the null tests above hold if this runs again.
    open_ = chooseLayer_ = scale_ = classify_ = shapes_ = nullptr;
    host_.reset();
    UnregisterLegendSymbolLayer();
    if (provider_ != nullptr) {
        // The registry deletes the provider it removes.
        QgsApplication::processingRegistry()->removeProvider(provider_);
        provider_ = nullptr;
    }
}

// Brings the open window forward, or builds a new one. A new window is loaded, given the kind last
// used, and only then docked and shown, so a failed load leaves no empty panel behind.
void LegendPlugin::OpenToolWindow()
{
    // Said before the user picks, not only when the legend line is drawn.
    try {
        // Called for its exception alone; the unit is not used. A canvas that cannot take legends
        // gives a warning, but the window still opens.
        CanvasUnit(*iface_->mapCanvas());
    } catch (const std::exception& e) {
        iface_->messageBar()->pushWarning(kMenu, QString::fromStdString(JapaneseOf(e)));
    }
    if (window_) {
        // The tool may be paused, so it is resumed before the panel comes forward.
        if (host_->Tool() != nullptr) {
            host_->Tool()->Resume();
        }
        ShowScale();
        if (dock_) {
            dock_->show();
            dock_->raise();
        }
        window_->show();
        window_->activateWindow();
        return;
    }
    // One window per QGIS: the plugin keeps it and brings it forward again.
    auto* window = new gui::ToolWindow(*host_, PluginProgramFiles(), [] { return false; });
    // Closing destroys the window instead of hiding it. The next opening then has to find window_
    // null in order to build a new one.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window_ = window;
    // Reads the window's choice at the moment the host asks, so there is no copy to keep up to
    // date. The host outlives the window, hence the test of window_ in each call.
    host_->SetKindSource([this]() -> std::string {
        if (!window_) {
            return {};
        }
        const auto& model = window_->Model();
        const int index = model.CombinationIndex();
        const auto& entries = model.CombinationEntries();
        // The index may be outside the list, for instance negative when nothing is chosen; an
        // empty name is returned then. With 12 entries, 0 to 11 give a name.
        return index >= 0 && index < static_cast<int>(entries.size()) ? entries[static_cast<std::size_t>(index)]
                                                                       : std::string();
    });
    // Connected before Load(), so that a failure signalled during loading reaches the message bar.
    connect(window, &gui::ToolWindow::failed, this, [this](const QString& message) {
        iface_->messageBar()->pushWarning(kMenu, message);
    });
    try {
        if (!window->Load()) {
            iface_->messageBar()->pushWarning(kMenu, QStringLiteral("保安林凡例のツールウィンドウは既に開いています。"));
            return;
        }
    } catch (const std::exception& e) {
        iface_->messageBar()->pushCritical(kMenu, QString::fromStdString(JapaneseOf(e)));
        // Deleted by hand, as the window was not shown or docked and no close will come to delete
        // it.
        delete window;
        return;
    }
    // The kind of the last opening, found by name: the list may have changed.
    const std::string keptKind = QgsSettings().value(kKindSetting).toString().toStdString();
    const auto& entries = window->Model().CombinationEntries();
    if (const auto kept = std::find(entries.begin(), entries.end(), keptKind);
        !keptKind.empty() && kept != entries.end()) {
        // The position in the list is the distance from its start: a kind found third gives 2. A
        // name no longer in the list leaves the window's own choice in place.
        window->Model().SelectCombination(static_cast<int>(kept - entries.begin()));
    }
    // Connected after the kept kind is restored, so restoring it does not write the setting again.
    // An empty kind is not saved either, which leaves the last real choice for the next opening.
    connect(window, &gui::ToolWindow::controlsChanged, this, [this] {
        if (const std::string kind = host_ ? host_->KindName() : std::string(); !kind.empty()) {
            QgsSettings().setValue(kKindSetting, QString::fromStdString(kind));
        }
    });
    // A panel of QGIS's main window, docked at the right (it can be
    // floated or docked elsewhere), in place of a window kept on top.
    window->setWindowFlags(Qt::Widget);
    PassPickKeysToTool(*window, *host_);
    auto* dock = new QgsDockWidget(iface_->mainWindow());
    // Qt saves and restores a panel's place by its object name, so a changed name would lose the
    // place the user gave it.
    dock->setObjectName(QStringLiteral("quillaneToolPanel"));
    // Makes the dock the window's parent, so deleting the dock would delete the window with it.
    dock->setWidget(window);
    dock_ = dock;
    // Needs dock_, which is set just above; earlier it would return without a title.
    ShowScale();
    // The panel's close button works as 終了, as the window's did; the panel
    // goes when the window closes (終了 before Start, or the tool ended).
    connect(dock, &QgsDockWidget::closed, window, [window] { window->close(); });
    // Closing the panel closes the window, whose signal then removes the panel. deleteLater is
    // needed because the dock may still be inside its own closed signal at that point.
    connect(window, &gui::ToolWindow::windowClosed, dock, [dock] { dock->deleteLater(); });
    iface_->addDockWidget(Qt::RightDockWidgetArea, dock);
    window->show();
    dock->show();
    dock->raise();
}

// Also called by project signals, when there may be no panel. The dock test covers host_ too: the
// dock is made after the host, and unload() deletes it before the host is reset. At 1:5000 the
// title ends in "1:5000)".
void LegendPlugin::ShowScale()
{
    if (!dock_) {
        return;
    }
    const cad::ScaleRatio scale = host_->LegendScale();
    dock_->setWindowTitle(QStringLiteral("%1 (凡例の縮尺 %2:%3)").arg(kMenu).arg(scale.numerator).arg(scale.denominator));
}

void LegendPlugin::ChooseActiveLayer()
{
    // The cast gives null both when no layer is active and when the active one is not a vector
    // layer.
    auto* layer = qobject_cast<QgsVectorLayer*>(iface_->activeLayer());
    if (layer == nullptr) {
        iface_->messageBar()->pushWarning(kMenu, QStringLiteral("ベクタレイヤを選んでください。"));
        return;
    }
    try {
        // Tested before the host is told, so a refused layer leaves the earlier target in force.
        CheckLegendLayer(*QgsProject::instance(), *layer);
    } catch (const std::exception& e) {
        iface_->messageBar()->pushWarning(kMenu, QString::fromStdString(JapaneseOf(e)));
        return;
    }
    host_->SetTargetLayer(layer);
    iface_->messageBar()->pushInfo(kMenu, QStringLiteral("凡例は「%1」に描きます。").arg(layer->name()));
}

void LegendPlugin::AskLegendScale()
{
    bool ok = false;
    // Starts from the present denominator, accepts 1 to 10,000,000 and steps by 500. Entering 2500
    // sets 1:2500; cancelling changes nothing.
    const int denominator = QInputDialog::getInt(
        iface_->mainWindow(), kMenu, QStringLiteral("凡例の縮尺 1 : "), host_->LegendScale().denominator, 1,
        10'000'000, 500, &ok);
    if (!ok) {
        return;
    }
    host_->SetLegendScale({1, denominator});
    ShowScale();
}

// Lets the user pick the attribute that names the kind, then gives the layer a renderer by kind.
// Point layers are turned away at the start, and cancelling the dialog leaves the layer as it was.
void LegendPlugin::ClassifyByKind()
{
    auto* layer = qobject_cast<QgsVectorLayer*>(iface_->activeLayer());
    if (layer == nullptr || layer->geometryType() == QgsWkbTypes::PointGeometry) {
        iface_->messageBar()->pushWarning(kMenu, QStringLiteral("線かポリゴンのベクタレイヤを選んでください。"));
        return;
    }
    QStringList fields;
    for (const QgsField& field : layer->fields()) {
        fields << field.name();
    }
    const QString suggested = KindFieldOf(*layer);
    bool ok = false;
    // The suggested field is preselected. If it is not in the list, indexOf gives -1 and max turns
    // that into 0, the first field. The list cannot be typed into, so the answer is one of the
    // layer's own fields.
    const QString field = QInputDialog::getItem(iface_->mainWindow(), kMenu, QStringLiteral("凡例の種類の属性"),
                                                fields, std::max(0, fields.indexOf(suggested)), false, &ok);
    if (!ok || field.isEmpty()) {
        return;
    }
    try {
        // Made just to list the kinds the definitions offer. It stands inside the try, so an error
        // in reading them becomes a warning.
        headless::LegendComposer composer(PluginProgramFiles());
        // The qualifier is needed: inside the class the bare name would find this method, not the
        // free function.
        qgis::ClassifyByKind(*layer, field, composer.Kinds());
    } catch (const std::exception& e) {
        iface_->messageBar()->pushWarning(kMenu, QString::fromStdString(JapaneseOf(e)));
        return;
    }
    layer->triggerRepaint();
    // The layer panel keeps its own symbol entries, which a repaint of the map does not renew.
    iface_->layerTreeView()->refreshLayerSymbology(layer->id());
}

// Works on the active vector layer, or on the host's chosen layer when the active one is no vector
// layer.
void LegendPlugin::ConvertToShapes()
{
    auto* layer = qobject_cast<QgsVectorLayer*>(iface_->activeLayer());
    if (layer == nullptr) {
        layer = host_->ChosenLayer();
    }
    if (layer == nullptr) {
        iface_->messageBar()->pushWarning(kMenu, QStringLiteral("凡例の線のレイヤを選んでください。"));
        return;
    }
    try {
        // Passes on whether the layer has selected features. The canvas unit is taken inside the
        // try, because CanvasUnit throws when the map's unit cannot be used.
        QgsVectorLayer& shapes = ConvertLegendLines(*QgsProject::instance(), *layer, layer->selectedFeatureCount() > 0,
                                                    PluginProgramFiles(), CanvasUnit(*iface_->mapCanvas()));
        iface_->messageBar()->pushInfo(
            kMenu, QStringLiteral("凡例の形状を「%1」に書きました (%2 個)。").arg(shapes.name()).arg(shapes.featureCount()));
    } catch (const std::exception& e) {
        iface_->messageBar()->pushWarning(kMenu, QString::fromStdString(JapaneseOf(e)));
    }
}

} // namespace quillane::qgis

// ---------------------------------------------------------------- entry points

namespace {

// The functions below return the addresses of these strings, so they have to live as long as the
// library is loaded; a local string would be gone when QGIS reads it.
const QString kPluginName = QStringLiteral("保安林凡例");
const QString kPluginDescription = QStringLiteral("保安林凡例を地図に描く");
const QString kPluginCategory = QStringLiteral("Vector");
// The package's version, as the programs say it.
const QString kPluginVersion = QStringLiteral(QUILLANE_VERSION);
const QString kPluginIcon = QString();
const QString kPluginExperimental = QStringLiteral("false");

} // namespace

// QGISEXTERN gives these functions C linkage, so QGIS can find them in the library by their plain
// names. The plugin made here belongs to the caller and comes back through unload() at the end.
QGISEXTERN QgisPlugin* classFactory(QgisInterface* iface)
{
    return new quillane::qgis::LegendPlugin(iface);
}
QGISEXTERN const QString* name()
{
    return &kPluginName;
}
QGISEXTERN const QString* description()
{
    return &kPluginDescription;
}
QGISEXTERN const QString* category()
{
    return &kPluginCategory;
}
// The same type as the constructor of LegendPlugin passes to its base; the two have to agree.
QGISEXTERN int type()
{
    return QgisPlugin::UI;
}
QGISEXTERN const QString* version()
{
    return &kPluginVersion;
}
QGISEXTERN const QString* icon()
{
    return &kPluginIcon;
}
// QGIS expects text here, not a bool.
QGISEXTERN const QString* experimental()
{
    return &kPluginExperimental;
}
// Deletes the object where it was created, inside this library. This is separate from
// LegendPlugin::unload(), which takes the actions and registrations out of QGIS.
QGISEXTERN void unload(QgisPlugin* plugin)
{
    delete plugin;
}
