// Writing the fontconfig alias of the window's font names.
#include "app/gui/FontAliases.h"

#include <QDir>
#include <QSaveFile>
#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace quillane::gui {

namespace {

struct Alias {
    const char* family;
    const char* substitute;
};

// Only these two names: a strong alias of a generic name (sans-serif) would
// rewrite the font of every other widget too.
constexpr Alias kAliases[] = {
    {"ＭＳ ゴシック", "IPAGothic"},
    {"ＭＳ Ｐゴシック", "IPAPGothic"},
};

QString XmlEscaped(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

QString ConfigFolder()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) {
        return QString::fromLocal8Bit(xdg) + "/quillane";
    }
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty()) {
        return QString::fromLocal8Bit(home) + "/.config/quillane";
    }
    return QDir::tempPath() + "/quillane";
}

} // namespace

std::string FontAliasConfig(const std::string& baseConfig)
{
    QString xml = "<?xml version=\"1.0\"?>\n"
                  "<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                  "<!-- Written by Quillane: the tool window's font names on IPA fonts. -->\n"
                  "<fontconfig>\n";
    xml += "  <include ignore_missing=\"yes\">" + XmlEscaped(baseConfig) + "</include>\n";
    for (const auto& alias : kAliases) {
        xml += QString("  <alias binding=\"same\">\n"
                       "    <family>%1</family>\n"
                       "    <prefer><family>%2</family></prefer>\n"
                       "  </alias>\n")
                   .arg(QString::fromUtf8(alias.family), QString::fromUtf8(alias.substitute));
    }
    xml += "</fontconfig>\n";
    return xml.toStdString();
}

std::string InstallFontAliases()
{
    const QString folder = ConfigFolder();
    const QString path = folder + "/fonts.conf";
    // A configuration chosen by the user stays in force beneath the aliases;
    // our own file from an earlier run must not include itself.
    std::string base = "/etc/fonts/fonts.conf";
    const QByteArray current = qgetenv("FONTCONFIG_FILE");
    if (!current.isEmpty() && QString::fromLocal8Bit(current) != path) {
        base = current.toStdString();
    }
    if (!QDir().mkpath(folder)) {
        return {};
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    const std::string xml = FontAliasConfig(base);
    file.write(xml.data(), static_cast<qint64>(xml.size()));
    if (!file.commit()) {
        return {};
    }
    qputenv("FONTCONFIG_FILE", path.toLocal8Bit());
    return path.toStdString();
}

} // namespace quillane::gui
