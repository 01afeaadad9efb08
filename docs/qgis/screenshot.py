# Uses the plugin in a running QGIS as a user would, and saves pictures of
# the screen for the guide (docs/ja/08-qgis.md). Run by scripts/qgis-pictures.sh:
#   SAMPLE_MAP=examples/sample-map SHOT_FOLDER=/tmp/shot \
#   xvfb-run -s "-screen 0 1400x900x24" qgis --profiles-path PROFILES --lang ja \
#     --nologo --noversioncheck --code docs/qgis/screenshot.py
# SAMPLE_MAP is the folder of compartments.gpkg and orthophoto.tif, SHOT_FOLDER
# where the project, its legend layer, the pictures and checks.txt go.
#
# The steps: a legend line drawn with the tool along a compartment boundary
# (qgis-legend.png); the vertex tool moving a corner of that line, the
# legend following it (qgis-edit-before.png, qgis-edit-after.png); the
# algorithm quillane:legendalong in its dialog and its result on the map
# (qgis-processing-dialog.png, qgis-processing-result.png), and once more
# through processing.run. checks.txt gets a line "ok WHAT" or "fail WHAT"
# for each thing seen; QGIS quits at the end.
import os

from qgis.core import (QgsApplication, QgsMapRendererSequentialJob, QgsPointXY, QgsProject, QgsRasterLayer,
                       QgsRectangle, QgsSnappingConfig, QgsTolerance, QgsVectorLayer)
from qgis.PyQt.QtCore import QPoint, Qt, QTimer
from qgis.PyQt.QtGui import QColor
from qgis.PyQt.QtTest import QTest
from qgis.PyQt.QtWidgets import QApplication, QListWidget, QPushButton, QWidget
from qgis.utils import iface

sample = os.environ["SAMPLE_MAP"]
shots = os.environ["SHOT_FOLDER"]
# Clicks a little off the corners of compartment 1 (west and south sides).
clicks = [(-11989.1, -37846.3), (-11999.2, -37998.9), (-11821.7, -37999.1), (-11806.4, -37862.2)]
# The south-west corner of the legend line moved by the vertex tool.
corner = (-12000.0, -38000.0)
moved = (-12035.0, -38040.0)
KIND = "土砂崩壊防備保安林"
# Compartment 1 for the tool, its south-west corner for the edit, all
# compartments for the Processing run.
TOOL_EXTENT = QgsRectangle(-12050, -38040, -11760, -37810)
EDIT_EXTENT = QgsRectangle(-12120, -38100, -11860, -37880)
MAP_EXTENT = QgsRectangle(-12040, -38050, -11600, -37680)
state = {}


def log(text):
    with open(os.path.join(shots, "steps.txt"), "a", encoding="utf-8") as out:
        out.write(text + "\n")


def check(ok, what):
    with open(os.path.join(shots, "checks.txt"), "a", encoding="utf-8") as out:
        out.write(("ok " if ok else "fail ") + what + "\n")


def grab(name):
    QApplication.primaryScreen().grabWindow(0).save(os.path.join(shots, name))
    log("saved " + name)


def canvas_point(x, y):
    p = iface.mapCanvas().getCoordinateTransform().transform(x, y)
    return QPoint(int(round(p.x())), int(round(p.y())))


def legend_ink(rect):
    """Pixels the legend layer alone paints within a map rectangle, drawn as
    the canvas draws it now."""
    settings = iface.mapCanvas().mapSettings()
    settings.setLayers([legend_layer()])
    settings.setBackgroundColor(Qt.white)
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    image = job.renderedImage()
    a = canvas_point(rect.xMinimum(), rect.yMaximum())
    b = canvas_point(rect.xMaximum(), rect.yMinimum())
    ink = 0
    for y in range(max(0, a.y()), min(image.height(), b.y())):
        for x in range(max(0, a.x()), min(image.width(), b.x())):
            ink += 1 if image.pixelColor(x, y) != Qt.white else 0
    return ink


def legend_layer():
    found = QgsProject.instance().mapLayersByName("保安林凡例")
    return found[0] if found else None


def prepare():
    project = QgsProject.instance()
    ortho = QgsRasterLayer(os.path.join(sample, "orthophoto.tif"), "オルソ画像")
    compartments = QgsVectorLayer(os.path.join(sample, "compartments.gpkg") + "|layername=compartments",
                                  "林班界", "ogr")
    project.addMapLayer(ortho)
    project.addMapLayer(compartments)
    symbol = compartments.renderer().symbol()
    symbol.setColor(Qt.transparent)
    symbol.symbolLayer(0).setStrokeColor(QColor(150, 150, 150))
    symbol.symbolLayer(0).setStrokeWidth(0.3)
    # The legend's thin green lines are seen better on white: the picture
    # leaves the orthophoto unchecked in the layers panel.
    project.layerTreeRoot().findLayer(ortho.id()).setItemVisibilityChecked(False)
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
    iface.mainWindow().setGeometry(0, 0, 1400, 900)
    canvas = iface.mapCanvas()
    canvas.setExtent(TOOL_EXTENT)
    canvas.refresh()
    QTimer.singleShot(3000, open_window)


def open_window():
    action = [a for a in iface.mainWindow().findChildren(type(iface.actionPan()))
              if a.objectName() == "quillaneOpenToolWindow"][0]
    action.trigger()
    QTimer.singleShot(1500, start)


def tool_window():
    return [w for w in QApplication.allWidgets() if w.objectName() == "F_Main" and w.isVisible()][0]


def start():
    window = tool_window()
    kinds = window.findChild(QListWidget, "lstCombination")
    kinds.setCurrentRow([kinds.item(i).text() for i in range(kinds.count())].index(KIND))
    window.findChild(QWidget, "optPolyLineType(0)").click()
    window.findChild(QWidget, "cmdStart").click()
    QTimer.singleShot(1000, pick)


def pick():
    canvas = iface.mapCanvas()
    for x, y in clicks:
        QTest.mouseClick(canvas.viewport(), Qt.LeftButton, Qt.NoModifier, canvas_point(x, y))
    QTest.keyClick(canvas, Qt.Key_Return)
    canvas.refreshAllLayers()
    QTimer.singleShot(3000, drawn)


def drawn():
    layer = legend_layer()
    check(layer is not None and layer.featureCount() == 1, "the tool drew one legend line (%s)"
          % (layer.featureCount() if layer else "no layer"))
    grab("qgis-legend.png")
    # The tool ends (終了); the legend line is edited with QGIS's own tool.
    tool_window().findChild(QWidget, "cmdEnd").click()
    canvas = iface.mapCanvas()
    canvas.setExtent(EDIT_EXTENT)
    canvas.refresh()
    iface.setActiveLayer(layer)
    iface.actionVertexTool().trigger()
    QTimer.singleShot(2500, edit_before)


def edit_before():
    canvas = iface.mapCanvas()
    state["before"] = legend_ink(QgsRectangle(moved[0] - 8, moved[1] - 8, moved[0] + 8, moved[1] + 8))
    # The mouse over the corner: the vertex tool marks the vertex it would take.
    QTest.mouseMove(canvas.viewport(), canvas_point(*corner))
    QTimer.singleShot(800, edit_shoot_before)


def edit_shoot_before():
    grab("qgis-edit-before.png")
    canvas = iface.mapCanvas()
    # Click the vertex, move, click where it goes (the vertex tool's way).
    QTest.mouseClick(canvas.viewport(), Qt.LeftButton, Qt.NoModifier, canvas_point(*corner))
    for step in range(1, 6):
        x = corner[0] + (moved[0] - corner[0]) * step / 5
        y = corner[1] + (moved[1] - corner[1]) * step / 5
        QTest.mouseMove(canvas.viewport(), canvas_point(x, y))
    QTest.mouseClick(canvas.viewport(), Qt.LeftButton, Qt.NoModifier, canvas_point(*moved))
    canvas.refreshAllLayers()
    QTimer.singleShot(2500, edit_after)


def edit_after():
    layer = legend_layer()
    feature = next(layer.getFeatures())
    vertices = [QgsPointXY(v) for v in feature.geometry().vertices()]
    check(any(abs(v.x() - moved[0]) < 0.5 and abs(v.y() - moved[1]) < 0.5 for v in vertices),
          "the vertex tool moved the corner: " + ", ".join("(%.1f %.1f)" % (v.x(), v.y()) for v in vertices))
    after = legend_ink(QgsRectangle(moved[0] - 8, moved[1] - 8, moved[0] + 8, moved[1] + 8))
    check(after > state["before"] + 100, "the legend follows the moved corner (ink %d -> %d)"
          % (state["before"], after))
    grab("qgis-edit-after.png")
    # Undo takes the vertex back, and the legend with it; redo moves it again.
    layer.undoStack().undo()
    undone = legend_ink(QgsRectangle(moved[0] - 8, moved[1] - 8, moved[0] + 8, moved[1] + 8))
    layer.undoStack().redo()
    redone = legend_ink(QgsRectangle(moved[0] - 8, moved[1] - 8, moved[0] + 8, moved[1] + 8))
    check(undone == state["before"] and redone == after, "undo takes the legend back (ink %d), redo again (%d)"
          % (undone, redone))
    layer.commitChanges()
    iface.actionPan().trigger()
    canvas = iface.mapCanvas()
    canvas.setExtent(MAP_EXTENT)
    canvas.refresh()
    QTimer.singleShot(1500, processing_dialog)


def processing_dialog():
    import processing
    compartments = QgsProject.instance().mapLayersByName("林班界")[0]
    dialog = processing.createAlgorithmDialog("quillane:legendalong", {
        "INPUT": compartments, "KIND": "水源かん養保安林", "SCALE": 2500, "CURVE": 0, "MAG": 100,
        "OUTPUT": os.path.join(shots, "凡例.gpkg")})
    state["dialog"] = dialog
    dialog.show()
    dialog.setGeometry(420, 110, 760, 560)
    QTimer.singleShot(1500, processing_run)


def processing_run():
    grab("qgis-processing-dialog.png")
    dialog = state["dialog"]
    button = [b for b in dialog.findChildren(QPushButton) if b.isVisible() and b.text() in ("実行", "Run")]
    check(bool(button), "the dialog has its run button")
    button[0].click()
    QTimer.singleShot(8000, processing_result)


def processing_result():
    dialog = state["dialog"]
    layers = [l for l in QgsProject.instance().mapLayers().values()
              if l.source().startswith(os.path.join(shots, "凡例.gpkg"))]
    check(bool(layers) and layers[0].featureCount() > 0,
          "the dialog's run put its output on the map (%s features)" % (layers[0].featureCount() if layers else 0))
    dialog.close()
    iface.mapCanvas().setExtent(MAP_EXTENT)
    iface.mapCanvas().refreshAllLayers()
    QTimer.singleShot(2500, processing_again)


def processing_again():
    grab("qgis-processing-result.png")
    import processing
    out = os.path.join(shots, "run.gpkg")
    result = processing.run("quillane:legendalong", {
        "INPUT": QgsProject.instance().mapLayersByName("林班界")[0], "KIND": "水源かん養保安林", "SCALE": 2500,
        "OUTPUT": out})
    written = QgsVectorLayer(result["OUTPUT"], "run", "ogr")
    check(written.isValid() and written.featureCount() > 0,
          "processing.run wrote %d features to %s" % (written.featureCount(), result["OUTPUT"]))
    check(QgsApplication.symbolLayerRegistry().symbolLayerMetadata("QuillaneLegend") is not None,
          "QuillaneLegend is a symbol layer type")
    QgsProject.instance().write()
    QTimer.singleShot(500, lambda: QApplication.instance().exit(0))


def guarded(step):
    def run():
        try:
            log(step.__name__)
            step()
        except Exception:
            import traceback
            log(traceback.format_exc())
            check(False, "step %s: %s" % (step.__name__, traceback.format_exc().splitlines()[-1]))
            QApplication.instance().exit(1)
    run.__name__ = step.__name__
    return run


for name in ("prepare", "open_window", "start", "pick", "drawn", "edit_before", "edit_shoot_before",
             "edit_after", "processing_dialog", "processing_run", "processing_result", "processing_again"):
    globals()[name] = guarded(globals()[name])

QTimer.singleShot(4000, prepare)
