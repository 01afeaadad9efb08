// What the drawing window keeps between runs besides the grid: its size and
// place, its panels and bars, and how picks snap (mode and aperture).
#include "app/gui/DrawingWindow.h"

#include <QSettings>

namespace quillane::gui {

namespace {

const char* const kGeometryKey = "Window/Geometry";
const char* const kStateKey = "Window/State";
const char* const kSnapModeKey = "Snap/Mode";
const char* const kApertureKey = "Snap/AperturePixels";
const char* const kObjectsKey = "Snap/Objects";

// The modes the snapping bar offers; anything else kept is passed over.
bool Offered(int mode)
{
    using M = cad::SnapMode;
    for (const M offered : {M::Free, M::Grid, M::Endpoints, M::Vertex, M::Line, M::Objects}) {
        if (mode == static_cast<int>(offered)) {
            return true;
        }
    }
    return false;
}

} // namespace

void DrawingWindow::RestoreKeptWindow()
{
    const QSettings kept(keptSettingsPath_, QSettings::IniFormat);
    if (kept.contains(kGeometryKey)) {
        keptGeometry_ = restoreGeometry(kept.value(kGeometryKey).toByteArray());
    }
    if (kept.contains(kStateKey)) {
        restoreState(kept.value(kStateKey).toByteArray());
    }
    bool read = false;
    const int mode = kept.value(kSnapModeKey).toInt(&read);
    const int aperture = kept.value(kApertureKey).toInt(&read);
    {
        // Shown in the bar only: no drawing's grid changes with it.
        const QSignalBlocker quiet(snapBar_);
        if (kept.contains(kSnapModeKey) && Offered(mode)) {
            snapBar_->Set(static_cast<cad::SnapMode>(mode), snapBar_->GridSpacing());
        }
        if (read && aperture >= 1 && aperture <= 100) {
            snapBar_->SetAperturePixels(aperture);
        }
        bool objectsRead = false;
        const unsigned objects = kept.value(kObjectsKey).toUInt(&objectsRead);
        if (objectsRead && objects != 0 && objects < 32) {
            snapBar_->SetObjects(objects);
        }
    }
    ApplySnapping();
    ReadRecentFiles();
}

void DrawingWindow::KeepWindow() const
{
    if (keptSettingsPath_.isEmpty()) {
        return;
    }
    QSettings kept(keptSettingsPath_, QSettings::IniFormat);
    kept.setValue(kGeometryKey, saveGeometry());
    kept.setValue(kStateKey, saveState());
    KeepSnapping();
}

void DrawingWindow::KeepSnapping() const
{
    if (keptSettingsPath_.isEmpty()) {
        return;
    }
    QSettings kept(keptSettingsPath_, QSettings::IniFormat);
    kept.setValue(kSnapModeKey, static_cast<int>(snapBar_->Mode()));
    kept.setValue(kApertureKey, snapBar_->AperturePixels());
    kept.setValue(kObjectsKey, snapBar_->Objects());
}

} // namespace quillane::gui
