/*
 * Shows one legend line's values in a form and tells which of them the user altered. The
 * constructor keeps a copy of the line and fills the fields from it. Once the dialog is accepted,
 * the caller asks for each value, and each is compared with that copy: an untouched field gives
 * none, so lines that differ in it can keep their own value.
 */
#include "app/gui/LegendPropertiesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quillane::gui {

LegendPropertiesDialog::LegendPropertiesDialog(const host::LegendSource& shown,
                                               const std::vector<std::string>& kinds,
                                               const QString& notes, QWidget* parent)
    : QDialog(parent), shown_(shown)
{
    setWindowTitle(QStringLiteral("凡例のプロパティ"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    kind_ = new QComboBox(this);
    kind_->setObjectName("kind");
    for (const auto& name : kinds) {
        kind_->addItem(QString::fromStdString(name));
    }
    // A kind no longer listed is shown as it is, so that it stays unless
    // the user chooses another.
    if (kind_->findText(QString::fromStdString(shown.kind)) < 0) {
        kind_->addItem(QString::fromStdString(shown.kind));
    }
    // The list is not editable, so the text selects an entry only if it is in the list. That is
    // why a missing kind is added first.
    kind_->setCurrentText(QString::fromStdString(shown.kind));
    form->addRow(QStringLiteral("凡例の種類"), kind_);
    curve_ = new QComboBox(this);
    curve_->setObjectName("curve");
    curve_->addItems({QStringLiteral("折れ線"), QStringLiteral("点の近くを通る曲線"),
                      QStringLiteral("点を通る曲線")});
    // The curve type serves as the index in the list: 0 is the first entry, 2 the last. The order
    // of the entries above must therefore stay.
    curve_->setCurrentIndex(shown.curve);
    form->addRow(QStringLiteral("線の種類"), curve_);
    mag_ = new QSpinBox(this);
    mag_->setObjectName("mag");
    // Set before the value, since a spin box cuts values to its range, at first 0 to 99: 150 would
    // become 99.
    mag_->setRange(host::kLegendMagMin, host::kLegendMagMax);
    mag_->setSuffix(QStringLiteral(" %"));
    mag_->setValue(shown.mag);
    form->addRow(QStringLiteral("倍率"), mag_);
    layout->addLayout(form);
    if (!notes.isEmpty()) {
        auto* label = new QLabel(notes, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::optional<std::string> LegendPropertiesDialog::Kind() const
{
    const std::string kind = kind_->currentText().toStdString();
    return kind == shown_.kind ? std::nullopt : std::optional(kind);
}

std::optional<std::int32_t> LegendPropertiesDialog::Curve() const
{
    return curve_->currentIndex() == shown_.curve ? std::nullopt
                                                  : std::optional(curve_->currentIndex());
}

std::optional<std::int32_t> LegendPropertiesDialog::Magnification() const
{
    return mag_->value() == shown_.mag ? std::nullopt : std::optional(mag_->value());
}

} // namespace quillane::gui
