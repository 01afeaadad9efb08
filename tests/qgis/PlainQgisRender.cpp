// QGIS without the plugin, for the tests: nothing of Quillane is linked in,
// so a project is read and drawn as a user's QGIS would read and draw it
// without the plugin installed.
//   qgis_plain_render PROJECT OUT.png XMIN YMIN XMAX YMAX
// renders the project's layers over that extent (800 x 600 pixels, 96 dpi)
// into OUT.png and writes each vector layer's notes to stdout, a line each:
//   notes NAME: TEXT
#include <qgsapplication.h>
#include <qgslayernotesutils.h>
#include <qgslayertree.h>
#include <qgsmaprenderersequentialjob.h>
#include <qgsmapsettings.h>
#include <qgsproject.h>
#include <qgsvectorlayer.h>

#include <QImage>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: qgis_plain_render PROJECT OUT.png XMIN YMIN XMAX YMAX\n");
        return 2;
    }
    QgsApplication app(argc, argv, false);
    QgsApplication::setPrefixPath(QStringLiteral("/usr"), true);
    QgsApplication::initQgis();
    int status = 0;
    {
        QgsProject project;
        if (!project.read(QString::fromLocal8Bit(argv[1]))) {
            std::fprintf(stderr, "cannot read %s: %s\n", argv[1], project.error().toLocal8Bit().constData());
            status = 1;
        } else {
            QTextStream out(stdout);
            for (QgsMapLayer* layer : project.layerTreeRoot()->layerOrder()) {
                out << "notes " << layer->name() << ": "
                    << QgsLayerNotesUtils::layerNotes(layer).replace('\n', ' ') << '\n';
            }
            QgsMapSettings settings;
            settings.setDestinationCrs(project.crs());
            settings.setLayers(project.layerTreeRoot()->layerOrder());
            settings.setOutputDpi(96);
            settings.setOutputSize(QSize(800, 600));
            settings.setExtent(QgsRectangle(std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]),
                                            std::atof(argv[6])));
            QgsMapRendererSequentialJob job(settings);
            job.start();
            job.waitForFinished();
            if (!job.renderedImage().save(QString::fromLocal8Bit(argv[2]))) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                status = 1;
            }
        }
    }
    QgsApplication::exitQgis();
    return status;
}
