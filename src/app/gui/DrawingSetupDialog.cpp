// The dialog of a new drawing's setup and of a drawing's scale.
#include "app/gui/DrawingSetupDialog.h"

#include "app/gui/GuiText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <limits>

namespace quillane::gui {

// The numbers are written as they stand, without reducing them: {2, 1000} gives "2:1000".
// ParseScaleText reads the result back to the same pair, which the dialog relies on when it fills
// its scale box from a DrawingScale.
QString ScaleText(const DrawingScale& scale)
{
    return QStringLiteral("%1:%2").arg(scale.numerator).arg(scale.denominator);
}

QString UnitText(cad::DrawingUnit unit)
{
    // Both texts go in with one arg call, so a percent sign in the caption is not taken for the
    // place of the name.
    return QStringLiteral("%1 (%2)").arg(Utf8Text(cad::UnitCaption(unit)),
                                         Utf8Text(cad::UnitName(unit)));
}

std::optional<DrawingScale> ParseScaleText(const QString& text)
{
    // Full-width digits and colon as a Japanese input method types them.
    const QString plain = text.normalized(QString::NormalizationForm_KC).trimmed();
    // The numerator and its separator are optional together, and the anchors make the whole text
    // count: "1/500" and "500" match, "1:" and "1.5:500" do not.
    static const QRegularExpression ratio(QStringLiteral(R"(^(?:(\d+)\s*[:/]\s*)?(\d+)$)"));
    const QRegularExpressionMatch match = ratio.match(plain);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Reads one side of the ratio. The digits go through 64 bits first, so "3000000000" is read
    // and then refused as too large for 32 bits; a number too long even for 64 bits clears ok, and
    // "0" fails the sign test.
    const auto number = [](const QString& digits) -> std::optional<std::int32_t> {
        bool ok = false;
        const qlonglong value = digits.toLongLong(&ok);
        if (!ok || value <= 0 || value > std::numeric_limits<std::int32_t>::max()) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(value);
    };
    // A missing numerator means 1, so "500" becomes 1:500. It must not go through number, which
    // refuses an empty text.
    const auto numerator =
        match.captured(1).isEmpty() ? std::optional<std::int32_t>(1) : number(match.captured(1));
    const auto denominator = number(match.captured(2));
    if (!numerator || !denominator) {
        return std::nullopt;
    }
    return DrawingScale{*numerator, *denominator};
}

// The purpose decides which rows exist. ChangeScale and MapScale leave name_ and unit_ null, and
// Setup and Check take a null there as "not asked".
DrawingSetupDialog::DrawingSetupDialog(Purpose purpose, const DrawingSetup& proposal,
                                       QWidget* parent)
    : QDialog(parent), purpose_(purpose)
{
    setObjectName("drawingSetup");
    setWindowTitle(purpose == Purpose::NewDrawing  ? QStringLiteral("新規図面")
                   : purpose == Purpose::MapScale ? QStringLiteral("図面の縮尺")
                                                  : QStringLiteral("縮尺の変更"));
    auto* layout = new QVBoxLayout(this);
    if (purpose == Purpose::MapScale) {
        auto* why = new QLabel(
            QStringLiteral("図面の単位を参照図からメートルにしました。図面の縮尺を選んでください。"),
            this);
        why->setWordWrap(true);
        layout->addWidget(why);
    }
    form_ = new QFormLayout;
    layout->addLayout(form_);
    if (purpose == Purpose::NewDrawing) {
        name_ = new QLineEdit(proposal.name, this);
        name_->setObjectName("drawingName");
        form_->addRow(QStringLiteral("図面名(&N):"), name_);
    }
    scale_ = new QComboBox(this);
    scale_->setObjectName("drawingScale");
    scale_->setEditable(true);
    // A typed scale stays in the edit field and is not added to the offered ones when Enter is
    // pressed.
    scale_->setInsertPolicy(QComboBox::NoInsert);
    // No completion from the list: "1:2000" typed stays 1:2000 rather than
    // becoming the 1:20000 it begins.
    scale_->setCompleter(nullptr);
    if (purpose == Purpose::MapScale) {
        for (const DrawingScale& offered : kMapScales) {
            scale_->addItem(ScaleText(offered));
        }
    } else {
        for (const DrawingScale& offered : kOfferedScales) {
            scale_->addItem(ScaleText(offered));
        }
    }
    // The box is editable, so a proposal outside the list, say 1:3000, is shown as well.
    scale_->setCurrentText(ScaleText(proposal.scale));
    scale_->setToolTip(QStringLiteral("1:500 のように 分子:分母 で入力します。"));
    form_->addRow(QStringLiteral("縮尺(&S):"), scale_);
    if (purpose == Purpose::NewDrawing) {
        unit_ = new QComboBox(this);
        unit_->setObjectName("drawingUnit");
        for (const cad::DrawingUnit unit : cad::kDrawingUnits) {
            // The unit travels as item data, so Setup does not depend on the order of the list.
            unit_->addItem(UnitText(unit), static_cast<int>(unit));
        }
        unit_->setCurrentIndex(unit_->findData(static_cast<int>(proposal.unit)));
        unit_->setToolTip(QStringLiteral("座標の単位。平面直角座標系の地図はメートルです。"));
        form_->addRow(QStringLiteral("単位(&U):"), unit_);
    }
    problem_ = new QLabel(this);
    problem_->setObjectName("setupProblem");
    problem_->setStyleSheet(QStringLiteral("color: #b00020"));
    layout->addWidget(problem_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &DrawingSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DrawingSetupDialog::reject);
    // Connected after the fields are filled and problem_ and ok_ exist, since Check writes to
    // both. The call at the end sets the first state: a new drawing proposed without a name opens
    // with OK disabled.
    connect(scale_, &QComboBox::currentTextChanged, this, [this] { Check(); });
    if (name_ != nullptr) {
        connect(name_, &QLineEdit::textChanged, this, [this] { Check(); });
    }
    Check();
}

// Rows that were not asked for keep the defaults of DrawingSetup: after ChangeScale the unit reads
// Millimetre and the name is empty, so just the scale means anything there. A name of blanks gives
// none, as a bad scale does.
std::optional<DrawingSetup> DrawingSetupDialog::Setup() const
{
    const auto scale = ParseScaleText(scale_->currentText());
    if (!scale) {
        return std::nullopt;
    }
    DrawingSetup setup;
    setup.scale = *scale;
    if (unit_ != nullptr) {
        setup.unit = static_cast<cad::DrawingUnit>(unit_->currentData().toInt());
    }
    if (name_ != nullptr) {
        setup.name = name_->text().trimmed();
        if (setup.name.isEmpty()) {
            return std::nullopt;
        }
    }
    return setup;
}

// Tests the same conditions as Setup, so OK is enabled exactly when Setup has a value; a rule
// added to one belongs in the other too. The scale comes first, and one problem is shown at a
// time.
void DrawingSetupDialog::Check()
{
    QString problem;
    if (!ParseScaleText(scale_->currentText())) {
        problem = QStringLiteral("縮尺は 1:500 のように正の整数 分子:分母 で入力して下さい。");
    } else if (name_ != nullptr && name_->text().trimmed().isEmpty()) {
        problem = QStringLiteral("図面名を入力して下さい。");
    }
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
    ok_->setEnabled(problem.isEmpty());
}

// Setup is asked again because accept can be called without the OK button; with invalid input the
// dialog stays open.
void DrawingSetupDialog::accept()
{
    if (Setup()) {
        QDialog::accept();
    }
}

} // namespace quillane::gui
