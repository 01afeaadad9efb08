// The table of codes of a QuillaneLegend symbol layer (see LegendKindMap.h).
#include "app/qgis/LegendKindMap.h"

#include "base/Message.h"

namespace quillane::qgis {

LegendKindMap::LegendKindMap(const QString& path, const std::vector<std::string>& kinds)
    : path_(path), kinds_(kinds)
{
    try {
        rules_ = along::KindRules::FromField(kinds, along::ReadKindMap(path.toStdString(), kinds));
    } catch (const along::AlongUsageError& refused) {
        unusable_ = QString::fromStdString(Message(MessageId::KindMapUnusable, {AsMessage(refused)}).Japanese());
    }
}

LegendKindMap::Found LegendKindMap::Kind(const QString& code, const QString& field)
{
    std::lock_guard lock(mutex_);
    Found found;
    if (!rules_) {
        found.failure = unusable_;
        found.first = !unusableSaid_;
        unusableSaid_ = true;
        return found;
    }
    // Resolve lists each code it does not know once, when first met: that
    // feature is where the reason is said.
    const std::size_t unknown = rules_->Unmatched().size();
    if (const auto index = rules_->Resolve(code.toStdString(), false)) {
        found.kind = QString::fromStdString(kinds_.at(static_cast<std::size_t>(*index)));
        return found;
    }
    found.first = rules_->Unmatched().size() > unknown;
    found.failure = QString::fromStdString(
        Message(MessageId::KindMapCodeInNoRow, {path_.toStdString(), code.trimmed().toStdString(), field.toStdString()})
            .Japanese());
    return found;
}

} // namespace quillane::qgis
