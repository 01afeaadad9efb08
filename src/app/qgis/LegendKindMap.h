// The table of codes of a QuillaneLegend symbol layer (its kind_map): a
// field of codes, such as a register's purpose numbers, selects kinds
// through the same table `quillane draw --kind-map` reads. Read once and
// shared by the copies QGIS makes of the symbol layer for each paint.
#pragma once

#include "along/KindRules.h"

#include <QString>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quillane::qgis {

class LegendKindMap {
public:
    // Reads the table at `path`, its kinds checked against `kinds`; a table
    // that cannot be used is kept as its reason.
    LegendKindMap(const QString& path, const std::vector<std::string>& kinds);

    const QString& Path() const { return path_; }

    struct Found {
        // The kind's name; empty when the code selects none.
        QString kind;
        // Why not, when it does not.
        QString failure;
        // The failure is new: the first feature with it is being drawn.
        bool first = false;
    };
    // The kind of a feature whose field `field` holds `code`.
    Found Kind(const QString& code, const QString& field);

private:
    QString path_;
    std::vector<std::string> kinds_;
    std::mutex mutex_;
    std::optional<along::KindRules> rules_;
    QString unusable_;
    bool unusableSaid_ = false;
};

} // namespace quillane::qgis
