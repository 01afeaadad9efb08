// Wiring the tool window, the drawing window and the built-in host together.
#include "app/gui/GuiSession.h"

#include "along/KindRules.h"
#include "base/Message.h"
#include "tool/F_Main.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextEdit>

#include <unistd.h>

#include "headless/LegendRedraw.h"

namespace quillane::gui {

GuiSession::GuiSession(GuiOptions options)
    : options_(std::move(options)), host_(std::make_unique<cad::BuiltinHost>()),
      drawing_(std::make_unique<DrawingWindow>(*host_))
{
    instance_ = new SingleInstance(options_.lockPath, this);
    connect(instance_, &SingleInstance::activationRequested, this, [this] { BringToFront(); });
    {
        // A second start hands its files to the copy that runs.
        QStringList drawings;
        if (!options_.drawingPath.isEmpty()) {
            drawings << QFileInfo(options_.drawingPath).absoluteFilePath();
        }
        QStringList maps;
        for (const QString& map : options_.mapPaths) {
            maps << QFileInfo(map).absoluteFilePath();
        }
        instance_->SetHandOver(drawings, maps);
        instance_->SetOpener([this](const QStringList& handedDrawings,
                                    const QStringList& handedMaps) {
            return TakeHandedFiles(handedDrawings, handedMaps);
        });
    }
    MakeToolWindow();
    // No export or save may replace a definition file.
    drawing_->SetProgramInputs(
        {options_.files.pattern, options_.files.combination, options_.files.settings});
    drawing_->SetProgramFiles(options_.files);
    // The drawing window's own settings lie beside the tool's.
    drawing_->UseKeptSettings(KeptSettingsPath());
    connect(drawing_.get(), &DrawingWindow::toolStarted, this, [this] {
        const bool first = !drawingShown_;
        drawingShown_ = true;
        if (first && !drawing_->HasKeptGeometry()) {
            // Side by side: the drawing window right of the tool window,
            // unless it is where the user left it in the last run.
            const QRect tool = tool_->frameGeometry();
            drawing_->move(tool.right() + 16, std::max(0, tool.top() - 120));
        }
    });
    connect(drawing_.get(), &DrawingWindow::windowClosed, this, [this] {
        drawingShown_ = false;
        CheckFinished();
    });
    connect(drawing_.get(), &DrawingWindow::legendToolRequested, this,
            [this] { StartLegendTool(); });
    // A feature picked whole in the kind its attribute names: selected in
    // the tool window's list as a user would select it.
    connect(drawing_.get(), &DrawingWindow::featureKindWanted, this,
            [this](const QString& value, const QString& kindMap, bool* taken, QString* problem) {
                const auto& entries = tool_->Model().CombinationEntries();
                // The value read as `draw --kind-field` reads it: a code of
                // the layer's table, else a kind's name.
                std::map<std::string, std::string> codes;
                if (!kindMap.isEmpty()) {
                    try {
                        codes = along::ReadKindMap(kindMap.toStdString(), entries);
                    } catch (const along::AlongUsageError& error) {
                        *problem = QString::fromStdString(
                            Message(MessageId::KindMapUnusable, {AsMessage(error)}).Japanese());
                        return;
                    }
                }
                auto rules = along::KindRules::FromField(entries, std::move(codes));
                const auto kind = rules.Resolve(value.toStdString(), false);
                if (!kind) {
                    return;
                }
                tool_->Model().SelectCombination(*kind);
                *taken = true;
            });
    drawing_->SetPreviewSource([this](std::int64_t maxPrimitives) {
        auto made = tool_->Model().PreviewLegend(maxPrimitives);
        return DrawingWindow::LegendPreview{std::move(made.legend), made.tooLarge};
    });
    // ファイル → 点の読み込み draws with what the tool window holds, and
    // presses its 開始 when no pick runs, as the user would.
    drawing_->SetPickStarter(DrawingWindow::PickStarter{
        [this] {
            const tool::F_Main& model = tool_->Model();
            if (model.Closed()) {
                return QStringLiteral("ツールウィンドウで最後に選んだ凡例 (開き直して引きます)");
            }
            const int kind = model.CombinationIndex();
            const auto& entries = model.CombinationEntries();
            const QString name =
                kind >= 0 && kind < static_cast<int>(entries.size())
                    ? QString::fromStdString(entries[static_cast<std::size_t>(kind)])
                    : QStringLiteral("(種類が選ばれていません)");
            static const char* const kCurves[] = {"折れ線", "点近傍曲線", "点通過曲線"};
            const int curve = model.GetCurveType();
            return QStringLiteral("%1、%2、倍率 %3%")
                .arg(name,
                     QString::fromUtf8(curve >= 0 && curve < 3 ? kCurves[curve] : "?"),
                     QString::fromStdString(model.MagText()));
        },
        [this] {
            if (tool_->Model().Closed() || !tool_->isVisible()) {
                StartLegendTool();
            }
            auto* start = qobject_cast<QPushButton*>(tool_->ControlWidget("cmdStart"));
            if (tool_->Model().Closed() || start == nullptr || !start->isEnabled()) {
                return false;
            }
            start->click();
            return true;
        }});
    drawing_->SetLastPicked([this]() -> std::optional<host::HostPoint> {
        const host::HostPointList* picked = tool_->Model().PickedPoints();
        if (picked == nullptr || picked->Count() == 0) {
            return std::nullopt;
        }
        return picked->Item(picked->Count() - 1);
    });
    drawing_->SetOperationNaming([this](const std::string& operation) {
        // The tool's legend line, named by its kind: the one drawn is the
        // one selected while it is added.
        const tool::F_Main& model = tool_->Model();
        const int kind = model.CombinationIndex();
        if (operation == model.Window().caption && kind >= 0 &&
            kind < static_cast<int>(model.CombinationEntries().size())) {
            return QStringLiteral("凡例線 %1")
                .arg(QString::fromStdString(
                    model.CombinationEntries()[static_cast<std::size_t>(kind)]));
        }
        return QString::fromStdString(operation);
    });
    // Legend lines already drawn are drawn again from their sources by a
    // window of their own, as the command line draws them.
    drawing_->SetLegendRedraw(headless::ScratchRedraw(options_.files),
                              [this] { return tool_->Model().CombinationEntries(); });
    drawing_->WatchDefinitions({QString::fromStdString(options_.files.pattern),
                                QString::fromStdString(options_.files.combination)});
    qApp->installEventFilter(this);
}

void GuiSession::MakeToolWindow()
{
    if (tool_) {
        // Closed already; it goes once the events in hand are done.
        disconnect(tool_.get(), nullptr, this, nullptr);
        tool_.release()->deleteLater();
    }
    tool_ = std::make_unique<ToolWindow>(*host_, options_.files, [this] {
        if (instance_->Acquire()) {
            return false;
        }
        // Why this copy cannot start, when no running copy answered.
        failure_ = instance_->Problem();
        return true;
    });
    toolClosed_ = false;
    // Shown in the drawing window's status bar, where the line was drawn.
    connect(tool_.get(), &ToolWindow::settingsNotSaved, drawing_.get(),
            [this](const QString& message) { drawing_->ShowMessage(message, 30000); });
    connect(tool_.get(), &ToolWindow::windowClosed, this, [this] {
        KeepKind();
        toolClosed_ = true;
        CheckFinished();
    });
    connect(tool_.get(), &ToolWindow::failed, this, [this](const QString& message) {
        QMessageBox::warning(tool_.get(), QStringLiteral("Quillane"), message);
    });
    // What the user changes in the tool window shows in the preview at once.
    connect(tool_.get(), &ToolWindow::controlsChanged, drawing_.get(),
            [this] { drawing_->RefreshPreview(); });
}

void GuiSession::StartLegendTool()
{
    if (!tool_->Model().Closed() && tool_->isVisible()) {
        tool_->raise();
        tool_->activateWindow();
        return;
    }
    MakeToolWindow();
    if (tool_->Load()) {
        ChooseKeptKind();
        tool_->show();
        tool_->raise();
        tool_->activateWindow();
    }
}

void GuiSession::BringToFront()
{
    for (QWidget* window :
         {static_cast<QWidget*>(drawing_.get()), static_cast<QWidget*>(tool_.get())}) {
        if (window->isVisible()) {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
    }
    emit activated();
}

bool GuiSession::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !drawing_ || !drawing_->PickGoingOn()) {
        return QObject::eventFilter(watched, event);
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || qobject_cast<DrawingCanvas*>(widget) != nullptr) {
        return QObject::eventFilter(watched, event);
    }
    // Only the program's own windows, and not while a menu is open or a
    // dialog asks something.
    QWidget* window = widget->window();
    if ((window != drawing_.get() && window != tool_.get()) ||
        QApplication::activePopupWidget() != nullptr ||
        QApplication::activeModalWidget() != nullptr) {
        return QObject::eventFilter(watched, event);
    }
    // A text box keeps its own editing keys.
    if (qobject_cast<QLineEdit*>(widget) != nullptr ||
        qobject_cast<QAbstractSpinBox*>(widget) != nullptr ||
        qobject_cast<QTextEdit*>(widget) != nullptr ||
        qobject_cast<QPlainTextEdit*>(widget) != nullptr) {
        return QObject::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & ~Qt::KeypadModifier) {
        return QObject::eventFilter(watched, event);
    }
    int code = 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        code = 13;
        break;
    case Qt::Key_Escape:
        code = 27;
        break;
    case Qt::Key_Backspace:
        code = 8;
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    drawing_->ToolKey(code);
    return true;
}

GuiSession::~GuiSession()
{
    qApp->removeEventFilter(this);
    // The window model unbinds itself from the host's tool as it goes, so it
    // goes first; the drawing window stops observing the host before the host
    // goes.
    tool_.reset();
    drawing_.reset();
    host_.reset();
}

QString GuiSession::DefaultLockPath()
{
    return SingleInstance::DefaultLock().lockPath;
}

bool GuiSession::Open()
{
    if (!tool_->Load()) {
        return false;
    }
    if (!options_.drawingPath.isEmpty()) {
        if (QFileInfo::exists(options_.drawingPath)) {
            if (!drawing_->OpenFile(options_.drawingPath)) {
                return false;
            }
        } else {
            // Saved there the first time the user saves.
            drawing_->SetPendingPath(options_.drawingPath);
        }
    }
    if (!options_.mapPaths.isEmpty()) {
        // The maps need a drawing beneath which to lie: the file's, or the
        // one the tool would make on Start.
        if (host_->Documents().empty()) {
            host_->AddDocument(std::string(tool::F_Main::kNewDrawingName));
        }
        drawing_->SyncTabs();
        for (const QString& path : options_.mapPaths) {
            if (const auto problem = drawing_->AddMap(path)) {
                failure_ = QString::fromStdString(problem->EnglishText());
                return false;
            }
        }
    }
    ChooseKeptKind();
    tool_->show();
    return true;
}

void GuiSession::CheckFinished()
{
    if (!finished_ && toolClosed_ && !drawingShown_) {
        finished_ = true;
        // No window of the program is open: another copy may start.
        instance_->Release();
        emit finished();
    }
}

} // namespace quillane::gui
