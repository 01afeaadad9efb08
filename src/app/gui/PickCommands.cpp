// The drawing window's part in a pick: its keys from any window, Ctrl+Z as
// one point back, and the live preview of the legend line.
#include "app/gui/DrawingWindow.h"

#include "app/gui/GuiText.h"

#include <QAction>
#include <QElapsedTimer>
#include <QTimer>
#include <QUndoGroup>

#include <algorithm>

namespace quillane::gui {

namespace {

// A preview slower than the budget waits this long after the last move
// at least, and at most a second.
constexpr int kRestingMilliseconds = 120;
constexpr int kLongestRestMilliseconds = 1000;

} // namespace

void DrawingWindow::ToolKey(int code)
{
    // The drawing of the pick takes it, else the one shown.
    const Tab* tab = markDocument_ != nullptr ? TabOf(markDocument_) : CurrentTab();
    if (tab != nullptr) {
        eventDocument_ = tab->document.get();
        tab->canvas->ToolKey(code);
    }
}

void DrawingWindow::Undo()
{
    if (PickGoingOn()) {
        ToolKey(8);
        return;
    }
    undoGroup_->undo();
}

void DrawingWindow::RefreshUndo()
{
    if (undoAction_ == nullptr) {
        return;
    }
    if (PickGoingOn()) {
        undoAction_->setText(QStringLiteral("元に戻す 一点"));
        undoAction_->setEnabled(true);
        return;
    }
    const QString text = undoGroup_->undoText();
    undoAction_->setText(text.isEmpty() ? QStringLiteral("元に戻す")
                                        : QStringLiteral("元に戻す %1").arg(text));
    undoAction_->setEnabled(undoGroup_->canUndo());
}

bool DrawingWindow::PreviewEnabled() const
{
    return previewAction_->isChecked();
}

void DrawingWindow::SetPreviewEnabled(bool enabled)
{
    previewAction_->setChecked(enabled);
}

void DrawingWindow::RefreshPreview()
{
    UpdatePreview();
    RefreshPick();
}

void DrawingWindow::UpdatePreview()
{
    if (!PreviewEnabled() || !previewSource_ || marks_.empty() || importingPoints_) {
        if (previewTimer_ != nullptr) {
            previewTimer_->stop();
        }
        if (preview_) {
            preview_.reset();
            RefreshPick();
        }
        return;
    }
    if (previewCost_ <= previewBudget_) {
        MakePreview();
        return;
    }
    // Too slow to follow every move: the preview pauses while the pointer
    // moves and is made once it rests, so the cursor and the rubber band
    // never wait for it.
    if (previewTimer_ == nullptr) {
        previewTimer_ = new QTimer(this);
        previewTimer_->setSingleShot(true);
        connect(previewTimer_, &QTimer::timeout, this, [this] {
            MakePreview();
            RefreshPick();
        });
    }
    previewTimer_->start(static_cast<int>(
        std::clamp<qint64>(previewCost_, kRestingMilliseconds, kLongestRestMilliseconds)));
}

void DrawingWindow::MakePreview()
{
    if (!previewSource_ || marks_.empty()) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    LegendPreview made;
    try {
        made = previewSource_(kMaxPreviewPrimitives);
    } catch (const std::exception&) {
        // A preview that cannot be made is not shown; Enter reports why.
        made = {};
    }
    previewCost_ = clock.elapsed();
    preview_ = std::move(made.legend);
    if (made.tooLarge) {
        ShowMessage(QStringLiteral("凡例が大きすぎるためプレビューを省略しています。"), 3000);
    }
}

} // namespace quillane::gui
