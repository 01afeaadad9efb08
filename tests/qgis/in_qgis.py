# Run inside QGIS at its start (PYQGIS_STARTUP=this file): once QGIS is up,
# presses the plugin's 保安林凡例 button and writes what the tool window lists
# into the file $QUILLANE_QGIS_CHECK:
#   kinds            then the kinds of the window's list, one a line (once
#                    the symbol layer type and the Processing algorithms
#                    are there too)
#   error: WHY       when the button or the window is not there, with the
#                    messages QGIS showed
# The caller ends QGIS once the file is there.
import os

from qgis.PyQt.QtCore import QTimer
from qgis.PyQt.QtWidgets import QAction, QApplication, QListWidget

out = os.environ["QUILLANE_QGIS_CHECK"]
# Half-second steps: how long QGIS may take to start, then to open the window.
STEPS = 240


def write(lines):
    with open(out + ".part", "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(out + ".part", out)


def messages(iface):
    bar = iface.messageBar()
    return [f"message: {item.title()} {item.text()}" for item in bar.items()]


def window():
    # In a panel of QGIS's main window, not a window of its own.
    return next((w for w in QApplication.allWidgets()
                 if w.objectName() == "F_Main" and w.isVisible()), None)


def wait_for_qgis(step=0):
    import qgis.utils
    iface = qgis.utils.iface
    action = None
    if iface is not None and iface.mainWindow() is not None:
        action = next((a for a in iface.mainWindow().findChildren(QAction)
                       if a.objectName() == "quillaneOpenToolWindow"), None)
    if action is None:
        if step < STEPS:
            QTimer.singleShot(500, lambda: wait_for_qgis(step + 1))
        else:
            write(["error: QGIS shows no 保安林凡例 button (the plugin is not loaded)"] +
                  (messages(iface) if iface is not None else []))
        return
    action.trigger()
    QTimer.singleShot(500, lambda: wait_for_window(iface, 0))


def wait_for_window(iface, step):
    found = window()
    if found is None:
        if step < 20:
            QTimer.singleShot(500, lambda: wait_for_window(iface, step + 1))
        else:
            write(["error: the 保安林凡例 button opened no tool window"] + messages(iface))
        return
    kinds = found.findChild(QListWidget, "lstCombination")
    if kinds is None:
        write(["error: the tool window has no list of kinds"])
        return
    # The legend as a style and the batch in Processing come with the plugin.
    from qgis.core import QgsApplication
    if QgsApplication.symbolLayerRegistry().symbolLayerMetadata("QuillaneLegend") is None:
        write(["error: the plugin registered no QuillaneLegend symbol layer type"])
        return
    for algorithm in ("quillane:legendalong", "quillane:legendsheet"):
        if QgsApplication.processingRegistry().algorithmById(algorithm) is None:
            write([f"error: Processing has no algorithm {algorithm}"])
            return
    write(["kinds"] + [kinds.item(i).text() for i in range(kinds.count())])


QTimer.singleShot(500, wait_for_qgis)
