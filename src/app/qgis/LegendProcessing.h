// The Processing provider `quillane`: quillane:legendalong writes what
// `quillane draw --along` writes, quillane:legendsheet the legend sheet of
// `quillane catalogue`. Both run the `quillane` command itself, so that the
// batch from the toolbox, the modeller, batch mode and processing.run is
// the command's own output, not a second implementation of it.
#pragma once

#include <qgsprocessingalgorithm.h>
#include <qgsprocessingprovider.h>

#include <QString>
#include <QStringList>

namespace quillane::qgis {

// How the algorithms reach the command: its path, and the folder of the
// definitions it is to draw with (empty: its own).
struct LegendCommand {
    QString program;
    QString definitions;
};

class LegendAlongAlgorithm final : public QgsProcessingAlgorithm {
public:
    explicit LegendAlongAlgorithm(LegendCommand command) : command_(std::move(command)) {}
    QString name() const override { return QStringLiteral("legendalong"); }
    QString displayName() const override { return QStringLiteral("地物に沿って保安林凡例を描く"); }
    QString group() const override { return QStringLiteral("保安林凡例"); }
    QString groupId() const override { return QStringLiteral("legend"); }
    QString shortHelpString() const override;
    QgsProcessingAlgorithm* createInstance() const override { return new LegendAlongAlgorithm(command_); }
    void initAlgorithm(const QVariantMap& configuration = QVariantMap()) override;

    // The command line for `parameters`: for the tests and the log.
    QStringList Arguments(const QVariantMap& parameters, QgsProcessingContext& context,
                          QgsProcessingFeedback* feedback);

protected:
    QVariantMap processAlgorithm(const QVariantMap& parameters, QgsProcessingContext& context,
                                 QgsProcessingFeedback* feedback) override;

private:
    LegendCommand command_;
};

class LegendSheetAlgorithm final : public QgsProcessingAlgorithm {
public:
    explicit LegendSheetAlgorithm(LegendCommand command) : command_(std::move(command)) {}
    QString name() const override { return QStringLiteral("legendsheet"); }
    QString displayName() const override { return QStringLiteral("保安林凡例の凡例表"); }
    QString group() const override { return QStringLiteral("保安林凡例"); }
    QString groupId() const override { return QStringLiteral("legend"); }
    QString shortHelpString() const override;
    QgsProcessingAlgorithm* createInstance() const override { return new LegendSheetAlgorithm(command_); }
    void initAlgorithm(const QVariantMap& configuration = QVariantMap()) override;

protected:
    QVariantMap processAlgorithm(const QVariantMap& parameters, QgsProcessingContext& context,
                                 QgsProcessingFeedback* feedback) override;

private:
    LegendCommand command_;
};

class LegendProvider final : public QgsProcessingProvider {
public:
    explicit LegendProvider(LegendCommand command) : command_(std::move(command)) {}
    QString id() const override { return QStringLiteral("quillane"); }
    QString name() const override { return QStringLiteral("保安林凡例"); }
    QStringList supportedOutputVectorLayerExtensions() const override;
    QString defaultVectorFileExtension(bool hasGeometry = true) const override;

protected:
    void loadAlgorithms() override;

private:
    LegendCommand command_;
};

} // namespace quillane::qgis
