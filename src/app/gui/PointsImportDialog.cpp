// The dialog of ファイル → 点の読み込み (see PointsImportDialog.h).
#include "app/gui/PointsImportDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillane::gui {

// Fills the fields from the proposal and wires them; Import() reads the answer back from the same
// widgets. The widgets belong to the dialog through Qt's parent links and are deleted with it.
PointsImportDialog::PointsImportDialog(const PointsImport& proposal, const QString& legend,
                                       QWidget* parent)
    : QDialog(parent)
{
    setObjectName("pointsImport");
    setWindowTitle(QStringLiteral("点の読み込み"));
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(
        QStringLiteral("点のファイル (一行に一点、「X Y」または「X,Y」) の点を順に指示して、"
                       "凡例線を一本引きます。# で始まる行と空行は読み飛ばします。"),
        this);
    about->setWordWrap(true);
    layout->addWidget(about);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto* file = new QHBoxLayout;
    path_ = new QLineEdit(proposal.path, this);
    path_->setObjectName("pointsPath");
    path_->setMinimumWidth(320);
    file->addWidget(path_);
    auto* browse = new QPushButton(QStringLiteral("参照(&B)..."), this);
    file->addWidget(browse);
    auto* fileLabel = new QLabel(QStringLiteral("ファイル(&F):"), this);
    // The row's field is a layout rather than a widget, so the form cannot link the label itself.
    // Without this, Alt+F would not reach the path.
    fileLabel->setBuddy(path_);
    form->addRow(fileLabel, file);
    auto* drawn = new QLabel(legend, this);
    drawn->setObjectName("pointsLegend");
    drawn->setWordWrap(true);
    form->addRow(QStringLiteral("引く凡例:"), drawn);

    swap_ = new QCheckBox(QStringLiteral("X と Y を入れ替える（測量の座標一覧）"), this);
    swap_->setObjectName("pointsSwapXY");
    swap_->setChecked(proposal.swapXY);
    swap_->setToolTip(
        QStringLiteral("測量の座標一覧は、平面直角座標系の X (北) を先に、Y (東) を後に書きます。"
                       "入れ替えると、各行を「X(北) Y(東)」として読みます。"));
    layout->addWidget(swap_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("読み込む"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PointsImportDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PointsImportDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        // Opens in the folder of the path typed so far. Cancelling gives an empty string, and the
        // path then stays as it was.
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("点のファイル"), QFileInfo(path_->text()).path(),
            QStringLiteral("点のファイル (*.txt *.csv *.xy);;すべてのファイル (*)"));
        if (!chosen.isEmpty()) {
            path_->setText(chosen);
        }
    });
    // A file must be named; what is wrong with it the reading says.
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // textChanged comes for typing and for setText alike, so a file chosen by browsing enables the
    // button too. A path of spaces alone counts as none.
    connect(path_, &QLineEdit::textChanged, this,
            [this, ok] { ok->setEnabled(!path_->text().trimmed().isEmpty()); });
    // The proposed path was set before the connection was made, so the button's first state has to
    // be set by hand.
    ok->setEnabled(!path_->text().trimmed().isEmpty());
}

PointsImport PointsImportDialog::Import() const
{
    // Trimmed just as in the button's test, so a path accepted there is not empty here. The
    // widgets keep their values after the dialog closes, so this can be called once exec() has
    // returned.
    return PointsImport{path_->text().trimmed(), swap_->isChecked()};
}

} // namespace quillane::gui
