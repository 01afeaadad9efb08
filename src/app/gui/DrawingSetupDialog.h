// What a new drawing is made with (its name, scale and unit), the dialog
// that asks for it, and the scale written and read as text ("1:500").
#pragma once

#include "cad/units/DrawingUnits.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QAbstractButton;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace quillane::gui {

struct DrawingScale {
    std::int32_t numerator = 1;
    std::int32_t denominator = 1;
    friend bool operator==(const DrawingScale&, const DrawingScale&) = default;
};

struct DrawingSetup {
    QString name;
    DrawingScale scale{1, 500};
    // The unit of the drawing's coordinates: metres for a map in a plane
    // rectangular system, millimetres for a CAD sheet.
    cad::DrawingUnit unit = cad::DrawingUnit::Millimetre;
};

// "1:500".
QString ScaleText(const DrawingScale& scale);
// "メートル (m)".
QString UnitText(cad::DrawingUnit unit);
// A scale as the user types it: "1:500", "1 : 500", "１：５００" (full-width
// forms are read as their ASCII ones) or "500" for 1:500. Both numbers whole
// and positive; none otherwise.
std::optional<DrawingScale> ParseScaleText(const QString& text);

// The scales a mapmaker picks from; any other N:M may be typed.
inline constexpr DrawingScale kOfferedScales[] = {{1, 500}, {1, 1000}, {1, 2500}, {1, 5000}};
// The scales offered for a drawing that took metres from a map, the first
// proposed: the scales of the forest and land-use maps drawn on such maps.
inline constexpr DrawingScale kMapScales[] = {{1, 5000}, {1, 10000}, {1, 20000}, {1, 25000}};

// Asks for a new drawing's setup, or for another scale of an open drawing.
// Rows are laid out in a form so that further choices fit in beneath.
class DrawingSetupDialog final : public QDialog {
    Q_OBJECT

public:
    // MapScale: the scale of a new drawing that took its unit (metres)
    // from the map just put beneath it.
    enum class Purpose { NewDrawing, ChangeScale, MapScale };
    DrawingSetupDialog(Purpose purpose, const DrawingSetup& proposal, QWidget* parent = nullptr);

    // What the dialog holds now; none while the scale is not a valid one.
    std::optional<DrawingSetup> Setup() const;

    QComboBox& ScaleBox() const { return *scale_; }
    // None when the dialog changes the scale only.
    QComboBox* UnitBox() const { return unit_; }
    QLineEdit* NameEdit() const { return name_; }
    QFormLayout& Form() const { return *form_; }

    void accept() override;

private:
    void Check();

    Purpose purpose_;
    QFormLayout* form_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* scale_ = nullptr;
    QComboBox* unit_ = nullptr;
    QLabel* problem_ = nullptr;
    QAbstractButton* ok_ = nullptr;
};

} // namespace quillane::gui
