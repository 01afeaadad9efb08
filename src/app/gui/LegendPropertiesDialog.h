// The properties of the selected legend lines: kind, curve type and
// magnification, shown as the first editable line has them and changed for
// all of them together.
#pragma once

#include "host/LegendSource.h"

#include <QDialog>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QSpinBox;

namespace quillane::gui {

class LegendPropertiesDialog final : public QDialog {
    Q_OBJECT

public:
    // `notes`: why some selected lines cannot be edited (shown under the
    // fields; empty: nothing).
    LegendPropertiesDialog(const host::LegendSource& shown, const std::vector<std::string>& kinds,
                           const QString& notes, QWidget* parent = nullptr);

    // What the user chose; none where it is as shown.
    std::optional<std::string> Kind() const;
    std::optional<std::int32_t> Curve() const;
    std::optional<std::int32_t> Magnification() const;

private:
    host::LegendSource shown_;
    QComboBox* kind_ = nullptr;
    QComboBox* curve_ = nullptr;
    QSpinBox* mag_ = nullptr;
};

} // namespace quillane::gui
