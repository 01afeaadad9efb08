// The tool window's widgets, built from the control table and kept in step
// with the window model.
#include "app/gui/ToolWindow.h"
#include "base/Message.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <qdrawutil.h>

#include <cmath>
#include <exception>

namespace quillane::gui {

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The font of every control that names none: the system font of the
// Japanese Windows the window was laid out on.
const char* const kWindowFont = "ＭＳ Ｐゴシック";
constexpr double kWindowFontPoints = 9.0;
// The magnification box is laid out for four half-width digits of that
// font; the proportional IPA font's digits are wider, the fixed one's as
// wide as the original's, so the box shows its whole number.
const char* const kDigitsFont = "ＭＳ ゴシック";

// The frame's caption: this far in from the frame's left, with this much
// room either side of its text.
constexpr int kCaptionIndent = 6;
constexpr int kCaptionPadding = 2;

QFont FontOf(const tool::ControlFont& design, const QFont& base)
{
    QFont font = base;
    font.setFamily(Text(design.face));
    font.setPointSizeF(design.points);
    font.setBold(design.bold);
    return font;
}

} // namespace

QRect FrameBox::CaptionRect() const
{
    const QFontMetrics metrics = fontMetrics();
    return {kCaptionIndent, 0, metrics.horizontalAdvance(title()) + 2 * kCaptionPadding,
            metrics.height()};
}

QRect FrameBox::BorderRect() const
{
    return rect().adjusted(0, CaptionRect().center().y(), 0, 0);
}

void FrameBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An etched line, broken where the caption stands. (The style's own
    // group box frame keeps below the caption.)
    painter.save();
    painter.setClipRegion(QRegion(rect()) - CaptionRect());
    qDrawShadeRect(&painter, BorderRect(), palette(), true, 1, 0);
    painter.restore();
    style()->drawItemText(&painter, CaptionRect().adjusted(kCaptionPadding, 0, -kCaptionPadding, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(),
                          isEnabled(), title(), QPalette::WindowText);
}

int TwipsToPixels(int twips, double dpi)
{
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

ToolWindow::ToolWindow(host::HostFactory& factory, tool::ProgramFiles files,
                       std::function<bool()> anotherInstance)
    : QDialog(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      model_(std::make_unique<tool::F_Main>(factory, *this, std::move(files))),
      anotherInstance_(std::move(anotherInstance))
{
    setObjectName("F_Main");
    setModal(false);
    // The tips tell what may be changed while the user picks in the drawing
    // window, that is while this window is not the active one.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QFont base(QString::fromUtf8(kWindowFont));
    base.setPointSizeF(kWindowFontPoints);
    setFont(base);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        dpi_ = screen->logicalDotsPerInch();
    }
    BuildControls();
}

ToolWindow::~ToolWindow()
{
    // The model's handlers may still report changes while it goes.
    closing_ = true;
    model_.reset();
}

template <typename Handler> void ToolWindow::Guarded(Handler&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        emit failed(QString::fromStdString(JapaneseOf(e)));
    }
    if (!closing_) {
        emit controlsChanged();
    }
}

void ToolWindow::BuildControls()
{
    const tool::WindowDesign& design = model_->Window();
    setWindowTitle(Text(design.caption));
    setFixedSize(TwipsToPixels(design.clientWidth, dpi_), TwipsToPixels(design.clientHeight, dpi_));
    QPoint origin;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        origin = screen->geometry().topLeft();
    }
    move(origin + QPoint(TwipsToPixels(design.left, dpi_), TwipsToPixels(design.top, dpi_)));

    curveButtons_ = new QButtonGroup(this);
    dirButtons_ = new QButtonGroup(this);
    // Frames come before their contents in the table, so a parent is always
    // made before its children.
    for (const tool::Control& control : model_->Controls()) {
        QWidget* parent = this;
        if (!control.parent.empty()) {
            parent = widgets_.at(control.parent);
        }
        QWidget* widget = MakeControl(control, parent);
        widget->setObjectName(Text(control.name));
        widget->setGeometry(TwipsToPixels(control.left, dpi_), TwipsToPixels(control.top, dpi_),
                            TwipsToPixels(control.width, dpi_),
                            TwipsToPixels(control.height, dpi_));
        if (control.font) {
            widget->setFont(FontOf(*control.font, widget->font()));
        }
        if (!control.toolTip.empty()) {
            widget->setToolTip(Text(control.toolTip));
        }
        widgets_[control.name] = widget;
    }
    Refresh();
}

QWidget* ToolWindow::MakeControl(const tool::Control& control, QWidget* parent)
{
    using K = tool::ControlKind;
    switch (control.kind) {
    case K::Frame:
        return new FrameBox(Text(control.caption), parent);
    case K::List: {
        list_ = new QListWidget(parent);
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
        connect(list_, &QListWidget::currentRowChanged, this,
                [this, action = control.action](int row) {
                    if (!refreshing_) {
                        Guarded([&] { model_->Use(action, row); });
                    }
                });
        return list_;
    }
    case K::OptionButton: {
        auto* button = new QPushButton(Text(control.caption), parent);
        // A graphical option: a push button that stays down while selected.
        button->setCheckable(true);
        button->setAutoDefault(false);
        // One group per action keeps its options exclusive; Refresh finds
        // the selected one by its value.
        (control.action == tool::ControlAction::SelectDir ? dirButtons_ : curveButtons_)
            ->addButton(button, control.value);
        connect(button, &QPushButton::clicked, this,
                [this, action = control.action, value = control.value] {
                    Guarded([&] { model_->Use(action, value); });
                });
        return button;
    }
    case K::TextBox: {
        magText_ = new QLineEdit(Text(control.caption), parent);
        QFont digits(QString::fromUtf8(kDigitsFont));
        digits.setPointSizeF(kWindowFontPoints);
        magText_->setFont(digits);
        if (control.maxLength > 0) {
            magText_->setMaxLength(control.maxLength);
        }
        // The model holds the text: every change goes through its key filter.
        magText_->setContextMenuPolicy(Qt::NoContextMenu);
        magText_->setDragEnabled(false);
        magText_->setAcceptDrops(false);
        magText_->installEventFilter(this);
        connect(magText_, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (!refreshing_) {
                Guarded([&] { model_->EditMag(text.toStdString()); });
            }
        });
        return magText_;
    }
    case K::SpinControl: {
        // The spin control's two arrows, one above the other.
        auto* spin = new QWidget(parent);
        const int width = TwipsToPixels(control.width, dpi_);
        const int height = TwipsToPixels(control.height, dpi_);
        auto* up = new QToolButton(spin);
        auto* down = new QToolButton(spin);
        up->setObjectName("updMagUp");
        down->setObjectName("updMagDown");
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setGeometry(0, 0, width, height / 2);
        down->setGeometry(0, height / 2, width, height - height / 2);
        for (QToolButton* arrow : {up, down}) {
            arrow->setAutoRepeat(true);
            arrow->setFocusPolicy(Qt::NoFocus);
        }
        const tool::ControlAction action = control.action;
        connect(up, &QToolButton::clicked, this,
                [this, action] { Guarded([&] { model_->Use(action, +1); }); });
        connect(down, &QToolButton::clicked, this,
                [this, action] { Guarded([&] { model_->Use(action, -1); }); });
        return spin;
    }
    case K::Button: {
        auto* button = new QPushButton(Text(control.caption), parent);
        button->setDefault(control.isDefault);
        button->setAutoDefault(control.isDefault);
        if (control.hasPicture) {
            button->setIcon(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton));
            button->setIconSize(QSize(16, 16));
        }
        connect(button, &QPushButton::clicked, this,
                [this, action = control.action, value = control.value] {
                    Guarded([&] { model_->Use(action, value); });
                });
        return button;
    }
    }
    return new QWidget(parent);
}

bool ToolWindow::Load()
{
    bool loaded = false;
    Guarded([&] { loaded = model_->Load(); });
    return loaded && !model_->Closed();
}

QWidget* ToolWindow::ControlWidget(const std::string& name) const
{
    const auto it = widgets_.find(name);
    return it == widgets_.end() ? nullptr : it->second;
}

void ToolWindow::Refresh()
{
    if (closing_ || !model_) {
        return;
    }
    refreshing_ = true;
    for (const tool::Control& control : model_->Controls()) {
        QWidget* widget = ControlWidget(control.name);
        if (widget == nullptr) {
            continue;
        }
        widget->setEnabled(control.enabled);
        widget->setVisible(control.visible);
    }

    // The list's entries change only at start-up; rebuild them then.
    const auto& entries = model_->CombinationEntries();
    bool sameEntries = list_->count() == static_cast<int>(entries.size());
    for (int i = 0; sameEntries && i < list_->count(); ++i) {
        sameEntries = list_->item(i)->text() == Text(entries[static_cast<std::size_t>(i)]);
    }
    {
        const QSignalBlocker blocker(list_);
        if (!sameEntries) {
            list_->clear();
            for (const auto& entry : entries) {
                list_->addItem(Text(entry));
            }
        }
        list_->setCurrentRow(model_->CombinationIndex());
    }

    auto check = [](QButtonGroup* group, int id) {
        if (QAbstractButton* button = group->button(id)) {
            const QSignalBlocker blocker(button);
            button->setChecked(true);
        }
    };
    check(curveButtons_, model_->CurveOption());
    check(dirButtons_, model_->DirOption());

    // A text the model changed (a spin, a legend drawn) is shown whole with
    // the cursor after it; the user's own edits keep their cursor.
    const QString mag = Text(model_->MagText());
    if (magText_->text() != mag) {
        magText_->setText(mag);
        magText_->setCursorPosition(static_cast<int>(mag.size()));
    }
    refreshing_ = false;
}

QString ToolWindow::PassingCharacters(const QString& text)
{
    // One character at a time, as the key filter sees typed characters.
    QString passing;
    for (const uint codePoint : text.toUcs4()) {
        const char32_t unit = codePoint;
        const QString character = QString::fromUcs4(&unit, 1);
        if (tool::F_Main::MagCharacterPasses(character.toStdString())) {
            passing += character;
        }
    }
    return passing;
}

bool ToolWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != magText_) {
        return QDialog::eventFilter(watched, event);
    }
    // Only typed characters go through the key filter; the box edits as a
    // text box does (selection, cursor keys, Delete, Backspace, Ctrl+A), and
    // each edit hands the model the whole text.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool typed = !text.isEmpty() && text.at(0).isPrint() &&
                           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed && PassingCharacters(text) != text) {
            return true;
        }
        return false;
    }
    if (event->type() == QEvent::InputMethod) {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (!input->commitString().isEmpty()) {
            input->setCommitString(PassingCharacters(input->commitString()),
                                   input->replacementStart(), input->replacementLength());
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

bool ToolWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && model_ && !model_->Closed()) {
        Guarded([&] { model_->Activate(); });
    }
    return QDialog::event(event);
}

void ToolWindow::reject()
{
    // Escape presses the cancel button (cmdEnd).
    for (const tool::Control& control : model_->Controls()) {
        if (QWidget* widget = ControlWidget(control.name);
            control.isCancel && widget != nullptr && widget->isEnabled()) {
            Guarded([&] { model_->Click(control); });
            return;
        }
    }
}

void ToolWindow::closeEvent(QCloseEvent* event)
{
    if (closing_ || model_->Closed()) {
        event->accept();
        return;
    }
    // The title bar's close box works as End: before Start the window
    // closes; while the tool runs it ends the tool and closes when the host
    // disconnects.
    event->ignore();
    Guarded([&] { model_->ClickEnd(); });
}

// ---------------------------------------------------------------- services

bool ToolWindow::AnotherInstanceRunning()
{
    // The program holds its lock for as long as any of its windows is open,
    // not the tool window alone.
    return anotherInstance_ && anotherInstance_();
}

void ToolWindow::KeepOnTop()
{
    // The window carries the stays-on-top hint from the start; bring it up
    // again without taking the focus away from where the user is.
    raise();
}

void ToolWindow::SendKeys(std::string_view keys)
{
    if (keys != "{F1}") {
        return;
    }
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        target = QApplication::activeWindow();
    }
    if (target != nullptr) {
        QApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
        QApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_F1, Qt::NoModifier));
    }
}

void ToolWindow::WindowClosed()
{
    closing_ = true;
    close();
    emit windowClosed();
}

void ToolWindow::ControlsChanged()
{
    Refresh();
}

void ToolWindow::SettingsNotSaved(const Message& reason)
{
    emit settingsNotSaved(
        QStringLiteral(
            "設定 (曲線の種類、倍率、方向) を保存できませんでした。凡例線は描きました: %1")
            .arg(QString::fromStdString(reason.Japanese())));
}

} // namespace quillane::gui
