// The legend kind the user last chose, kept by its name with the drawing
// window's settings: the tool window opened again (ツール → 保安林凡例,
// Ctrl+L) or the next run starts with it.
#include "app/gui/GuiSession.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace quillane::gui {

namespace {

const char* const kKindKey = "Tool/Kind";

} // namespace

QString GuiSession::KeptSettingsPath() const
{
    return QFileInfo(QString::fromStdString(options_.files.settings))
        .absoluteDir()
        .filePath(QStringLiteral("DrawingWindow.ini"));
}

void GuiSession::KeepKind()
{
    const tool::F_Main& model = tool_->Model();
    const int kind = model.CombinationIndex();
    if (kind < 0 || kind >= static_cast<int>(model.CombinationEntries().size())) {
        return;
    }
    QSettings kept(KeptSettingsPath(), QSettings::IniFormat);
    kept.setValue(kKindKey, QString::fromStdString(
                                model.CombinationEntries()[static_cast<std::size_t>(kind)]));
}

void GuiSession::ChooseKeptKind()
{
    const QSettings kept(KeptSettingsPath(), QSettings::IniFormat);
    const std::string name = kept.value(kKindKey).toString().toStdString();
    if (name.empty()) {
        return;
    }
    // By name: a kind that is no longer in Combination.ini is not chosen.
    const auto& entries = tool_->Model().CombinationEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == name) {
            tool_->Model().SelectCombination(static_cast<int>(i));
            return;
        }
    }
}

} // namespace quillane::gui
