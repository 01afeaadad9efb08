// ファイル → 点の読み込み: the dialog that asks for a points file (one point a
// line, as `quillane draw --points` reads it) and whether its lines are a
// survey list's X Y (northing first), and says which legend it will draw.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLineEdit;

namespace quillane::gui {

struct PointsImport {
    QString path;
    // Each line read northing first (X(北) Y(東)), as survey lists in the
    // plane rectangular systems write them.
    bool swapXY = false;
};

class PointsImportDialog final : public QDialog {
    Q_OBJECT

public:
    // `legend`: the kind, curve and magnification the line will be drawn
    // with, in words ("水源かん養保安林、折れ線、倍率 100%").
    PointsImportDialog(const PointsImport& proposal, const QString& legend,
                       QWidget* parent = nullptr);

    PointsImport Import() const;

    QLineEdit& PathEdit() const { return *path_; }
    QCheckBox& SwapBox() const { return *swap_; }

private:
    QLineEdit* path_ = nullptr;
    QCheckBox* swap_ = nullptr;
};

} // namespace quillane::gui
