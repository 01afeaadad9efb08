# Draws a legend line along a compartment boundary of the sample map in a
# running QGIS with the plugin, and saves a picture of the screen. Run by
#   SAMPLE_MAP=examples/sample-map SHOT_FOLDER=/tmp/shot \
#   xvfb-run -s "-screen 0 1600x1000x24" qgis --profiles-path build/qgis-profile \
#     --nologo --noversioncheck --code docs/qgis/screenshot.py
# SAMPLE_MAP is the folder of compartments.gpkg and orthophoto.tif, SHOT_FOLDER
# where the project, its legend layer and the picture go.
import os

from qgis.core import (QgsProject, QgsRasterLayer, QgsSnappingConfig, QgsTolerance,
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QPoint, Qt, QTimer
from qgis.PyQt.QtTest import QTest
from qgis.PyQt.QtWidgets import QApplication, QListWidget, QToolBar, QWidget
from qgis.utils import iface

sample = os.environ["SAMPLE_MAP"]
shots = os.environ["SHOT_FOLDER"]
# Clicks a little off the corners of compartment 1 (west and south sides).
clicks = [(-11989.1, -37846.3), (-11999.2, -37998.9), (-11821.7, -37999.1), (-11806.4, -37862.2)]


def log(text):
    with open(os.path.join(shots, "steps.txt"), "a") as out:
        out.write(text + "\n")


def prepare():
    project = QgsProject.instance()
    ortho = QgsRasterLayer(os.path.join(sample, "orthophoto.tif"), "orthophoto")
    compartments = QgsVectorLayer(os.path.join(sample, "compartments.gpkg") + "|layername=compartments",
                                  "compartments", "ogr")
    project.addMapLayer(ortho)
    project.addMapLayer(compartments)
    symbol = compartments.renderer().symbol()
    symbol.setColor(Qt.transparent)
    symbol.symbolLayer(0).setStrokeColor(Qt.white)
    symbol.symbolLayer(0).setStrokeWidth(0.4)
    project.setCrs(compartments.crs())
    config = project.snappingConfig()
    config.setEnabled(True)
    config.setMode(QgsSnappingConfig.AllLayers)
    config.setTypeFlag(QgsSnappingConfig.VertexFlag)
    config.setTolerance(15)
    config.setUnits(QgsTolerance.Pixels)
    project.setSnappingConfig(config)
    project.writeEntry("quillane", "legendScale", 2500)
    project.write(os.path.join(shots, "sample.qgz"))
    iface.mainWindow().setGeometry(0, 0, 1600, 1000)
    canvas = iface.mapCanvas()
    canvas.setExtent(compartments.extent().buffered(-60))
    canvas.refresh()
    QTimer.singleShot(3000, open_window)


def open_window():
    log("open_window")
    # The plugin owns its action; the toolbars show it.
    log(" ".join(a.text() for bar in iface.mainWindow().findChildren(QToolBar) for a in bar.actions()))
    action = [a for bar in iface.mainWindow().findChildren(QToolBar) for a in bar.actions()
              if a.objectName() == "quillaneOpenToolWindow"][0]
    action.trigger()
    QTimer.singleShot(1500, start)


def start():
    log("start")
    window = [w for w in QApplication.topLevelWidgets() if w.objectName() == "F_Main"][0]
    # 土砂崩壊防備保安林: squares with a centre line and a dash-dot-dot offset line.
    window.findChild(QListWidget, "lstCombination").setCurrentRow(2)
    window.findChild(QWidget, "optPolyLineType(0)").click()
    window.findChild(QWidget, "cmdStart").click()
    QTimer.singleShot(1000, pick)


def pick():
    log("pick")
    canvas = iface.mapCanvas()
    transform = canvas.getCoordinateTransform()
    for x, y in clicks:
        p = transform.transform(x, y)
        QTest.mouseClick(canvas.viewport(), Qt.LeftButton, Qt.NoModifier, QPoint(int(p.x()), int(p.y())))
    QTest.keyClick(canvas, Qt.Key_Return)
    canvas.refreshAllLayers()
    QTimer.singleShot(3000, shoot)


def shoot():
    log("shoot")
    QApplication.primaryScreen().grabWindow(0).save(os.path.join(shots, "qgis-legend.png"))
    layer = QgsProject.instance().mapLayersByName("保安林凡例")
    with open(os.path.join(shots, "result.txt"), "w") as out:
        out.write("features %d\n" % (layer[0].featureCount() if layer else -1))
        out.write("status %s\n" % iface.statusBarIface().currentMessage())
    QApplication.instance().exit(0)


def guarded(step):
    def run():
        try:
            step()
        except Exception:
            import traceback
            log(traceback.format_exc())
            QApplication.instance().exit(1)
    return run


for name in ("prepare", "open_window", "start", "pick", "shoot"):
    globals()[name] = guarded(globals()[name])

QTimer.singleShot(4000, prepare)
