// Pick keys from the tool's panel (see PanelKeys.h).
#include "app/qgis/PanelKeys.h"

#include "app/qgis/QgisHost.h"
#include "app/qgis/QgisTool.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace quillane::qgis {

namespace {

class PickKeys final : public QObject {
public:
    PickKeys(QObject* parent, QgisHost& host) : QObject(parent), host_(host) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt asks with ShortcutOverride before it treats a key as a shortcut, so both events have
        // to be watched.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        QgisTool* tool = host_.Tool();
        // Keys are taken only while a pick is running and without modifiers; otherwise the panel
        // handles them as usual.
        if (tool == nullptr || !tool->Started() || key->modifiers() != Qt::NoModifier) {
            return false;
        }
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            break;
        case Qt::Key_Backspace:
            if (qobject_cast<QLineEdit*>(watched) != nullptr) {
                return false;
            }
            break;
        default:
            return false;
        }
        // Accepting the override makes Qt send the key as an ordinary press, which comes through
        // this filter again and reaches the map tool below. Returning true there keeps the focused
        // widget from acting on it too.
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken from the panel's own shortcuts (a default button).
            event->accept();
            return true;
        }
        tool->MapTool().keyPressEvent(key);
        return true;
    }

private:
    QgisHost& host_;
};

} // namespace

void PassPickKeysToTool(QWidget& panel, QgisHost& host)
{
    // The panel owns the filter and deletes it with itself. The filter refers to `host`, which
    // therefore has to outlive the panel.
    auto* keys = new PickKeys(&panel, host);
    panel.installEventFilter(keys);
    for (QWidget* child : panel.findChildren<QWidget*>()) {
        child->installEventFilter(keys);
    }
}

} // namespace quillane::qgis
