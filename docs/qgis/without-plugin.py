# Opens the project that docs/qgis/screenshot.py saved in a QGIS without the
# plugin, and saves a picture of the screen (qgis-without-plugin.png): the
# legend lines as plain lines, the note's icon beside the layer. Run by
# scripts/qgis-pictures.sh; checks.txt gets "ok WHAT" or "fail WHAT" lines.
import os

from qgis.core import QgsApplication, QgsLayerNotesUtils, QgsProject, QgsRectangle
from qgis.PyQt.QtCore import QTimer
from qgis.PyQt.QtWidgets import QApplication
from qgis.utils import iface

shots = os.environ["SHOT_FOLDER"]


def check(ok, what):
    with open(os.path.join(shots, "checks.txt"), "a", encoding="utf-8") as out:
        out.write(("ok " if ok else "fail ") + what + "\n")


def opened():
    iface.mainWindow().setGeometry(0, 0, 1400, 900)
    check(QgsApplication.symbolLayerRegistry().symbolLayerMetadata("QuillaneLegend") is None,
          "without the plugin QGIS has no QuillaneLegend")
    QgsProject.instance().read(os.path.join(shots, "sample.qgz"))
    layer = QgsProject.instance().mapLayersByName("保安林凡例")[0]
    check("プラグイン「保安林凡例」" in QgsLayerNotesUtils.layerNotes(layer), "the legend layer has its note")
    # The legend line alone beside the compartments: the Processing run's
    # output (its own geometry, drawn with or without the plugin) unchecked.
    for output in QgsProject.instance().mapLayersByName("凡例"):
        QgsProject.instance().layerTreeRoot().findLayer(output.id()).setItemVisibilityChecked(False)
    iface.mapCanvas().setExtent(QgsRectangle(-12090, -38075, -11750, -37815))
    iface.mapCanvas().refreshAllLayers()
    QTimer.singleShot(2500, shoot)


def shoot():
    QApplication.primaryScreen().grabWindow(0).save(os.path.join(shots, "qgis-without-plugin.png"))
    QTimer.singleShot(300, lambda: QApplication.instance().exit(0))


def guarded(step):
    def run():
        try:
            step()
        except Exception:
            import traceback
            check(False, "%s: %s" % (step.__name__, traceback.format_exc().splitlines()[-1]))
            QApplication.instance().exit(1)
    return run


for name in ("opened", "shoot"):
    globals()[name] = guarded(globals()[name])

QTimer.singleShot(4000, opened)
