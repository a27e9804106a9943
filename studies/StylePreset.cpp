/*
 * Converts a style preset to JSON or INI and back. An unset part writes no keys and a missing part
 * reads back as unset, so "not saved" stays distinct from "saved as off". Both readers take only
 * version 1 and build pens and brushes through the same helpers, which replace unknown styles and
 * limit opacity and width. readFile picks the form by suffix and does its file checks before
 * parsing; the file writers wrap toJson and writeIni.
 */
#include "studies/StylePreset.h"

#include "shell/FileWriter.h"
#include "shell/IniEdit.h"
#include "shell/SettingsFileCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>

#include <cmath>

namespace {

// A style the program does not know is no style Qt can draw (and no value of its type): the
// usual one instead. Custom dashes and gradient or texture fills need more than a number.
Qt::PenStyle penStyleOf(int style)
{
    // The range check relies on Qt numbering these styles consecutively, 0 to 5; 6
    // (CustomDashLine) becomes a solid line.
    return style >= Qt::NoPen && style <= Qt::DashDotDotLine ? Qt::PenStyle(style) : Qt::SolidLine;
}

Qt::BrushStyle brushStyleOf(int style)
{
    return style >= Qt::NoBrush && style <= Qt::DiagCrossPattern ? Qt::BrushStyle(style) : Qt::SolidPattern;
}

QColor colorOf(const QString &name, double opacity)
{
    QColor color(name);
    // Opacity is clamped to what setAlphaF takes: 1.5 becomes 1.0 and -0.2 becomes 0.
    color.setAlphaF(qBound(0.0, opacity, 1.0));
    return color;
}

// Wider than any line the format bar draws by far; a preset file may say anything.
constexpr double maximumPenWidth = 100;

QPen penOf(const QString &name, double opacity, int style, double width)
{
    // A width that is no number, infinite (which JSON cannot hold) or below zero is no width:
    // the usual one instead.
    if (!std::isfinite(width) || width < 0)
        width = 1;
    // A width of 250 becomes 100. Zero passes unchanged, and Qt draws it as a cosmetic one-pixel
    // line.
    width = qMin(width, maximumPenWidth);
    // Cap and join are not stored in a preset, so each pen read gets these two.
    QPen pen(QBrush(colorOf(name, opacity), Qt::SolidPattern), width, penStyleOf(style), Qt::SquareCap,
             Qt::BevelJoin);
    return pen;
}

} // namespace

QJsonObject StylePreset::toJson() const
{
    QJsonObject preset{{QStringLiteral("version"), 1}};
    // QColor::name() gives #RRGGBB without alpha, which is why opacity is a key of its own here
    // and in writeIni.
    if (pen)
        preset.insert(QStringLiteral("stroke"), QJsonObject{{QStringLiteral("color"), pen->color().name()},
                                                            {QStringLiteral("opacity"), pen->color().alphaF()},
                                                            {QStringLiteral("style"), int(pen->style())},
                                                            {QStringLiteral("width"), pen->widthF()}});
    if (brush)
        preset.insert(QStringLiteral("fill"), QJsonObject{{QStringLiteral("color"), brush->color().name()},
                                                          {QStringLiteral("opacity"), brush->color().alphaF()},
                                                          {QStringLiteral("style"), int(brush->style())}});
    // Collected apart, so that a preset with neither flag gets no empty "extend" object.
    QJsonObject extend;
    if (extendLeft)
        extend.insert(QStringLiteral("extendL"), *extendLeft ? 1 : 0);
    if (extendRight)
        extend.insert(QStringLiteral("extendR"), *extendRight ? 1 : 0);
    if (!extend.isEmpty())
        preset.insert(QStringLiteral("extend"), extend);
    return preset;
}

std::optional<StylePreset> StylePreset::fromJsonDocument(const QByteArray &data)
{
    // Broken JSON needs no check of its own: each step then yields an empty object, the version
    // reads as 0 and the next line refuses it.
    const QJsonObject preset = QJsonDocument::fromJson(data).object().value(QStringLiteral("stylePreset")).toObject();
    if (preset.value(QStringLiteral("version")).toDouble() != 1)
        return std::nullopt;
    StylePreset result;
    const QJsonValue stroke = preset.value(QStringLiteral("stroke"));
    if (stroke.isObject()) {
        const QJsonObject o = stroke.toObject();
        // Absent keys read as zero or empty: a stroke without "style" gets style 0, NoPen, and one
        // without "opacity" is fully transparent.
        result.pen = penOf(o.value(QStringLiteral("color")).toString(), o.value(QStringLiteral("opacity")).toDouble(),
                           o.value(QStringLiteral("style")).toInt(), o.value(QStringLiteral("width")).toDouble());
    }
    const QJsonValue fill = preset.value(QStringLiteral("fill"));
    if (fill.isObject()) {
        const QJsonObject o = fill.toObject();
        result.brush = QBrush(colorOf(o.value(QStringLiteral("color")).toString(),
                                      o.value(QStringLiteral("opacity")).toDouble()),
                              brushStyleOf(o.value(QStringLiteral("style")).toInt()));
    }
    const QJsonValue extend = preset.value(QStringLiteral("extend"));
    if (extend.isObject()) {
        const QJsonObject o = extend.toObject();
        // Numbers only: non-zero is on, any other type is off.
        auto flag = [](const QJsonValue &v) { return v.isDouble() && v.toDouble() != 0; };
        // Tested for presence first, since flag() would turn a missing key into "off" instead of
        // leaving it unset.
        if (o.contains(QStringLiteral("extendL")))
            result.extendLeft = flag(o.value(QStringLiteral("extendL")));
        if (o.contains(QStringLiteral("extendR")))
            result.extendRight = flag(o.value(QStringLiteral("extendR")));
    }
    return result;
}

void StylePreset::writeIni(QSettings &settings) const
{
    // The group must be closed again before returning, or the caller's later keys would land
    // inside it.
    settings.beginGroup(QStringLiteral("stylePreset"));
    settings.setValue(QStringLiteral("version"), 1);
    if (pen) {
        // The INI form calls the pen "line" where the JSON form calls it "stroke"; fromIni expects
        // these names.
        settings.setValue(QStringLiteral("line/color"), pen->color().name());
        settings.setValue(QStringLiteral("line/opacity"), pen->color().alphaF());
        settings.setValue(QStringLiteral("line/style"), int(pen->style()));
        settings.setValue(QStringLiteral("line/width"), pen->widthF());
    }
    if (brush) {
        settings.setValue(QStringLiteral("fill/color"), brush->color().name());
        settings.setValue(QStringLiteral("fill/opacity"), brush->color().alphaF());
        settings.setValue(QStringLiteral("fill/style"), int(brush->style()));
    }
    if (extendLeft)
        settings.setValue(QStringLiteral("extend/extendL"), *extendLeft ? 1 : 0);
    if (extendRight)
        settings.setValue(QStringLiteral("extend/extendR"), *extendRight ? 1 : 0);
    settings.endGroup();
}

std::optional<StylePreset> StylePreset::fromIni(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("stylePreset"));
    // INI values come back as text, so toInt converts "1"; a missing version gives 0 and is
    // refused.
    if (settings.value(QStringLiteral("version")).toInt() != 1) {
        settings.endGroup();
        return std::nullopt;
    }
    StylePreset result;
    // Names are relative to the open group. A group is listed only if it holds keys, so a part
    // that was never written stays unset.
    const QStringList groups = settings.childGroups();
    if (groups.contains(QStringLiteral("line")))
        result.pen = penOf(settings.value(QStringLiteral("line/color")).toString(),
                           settings.value(QStringLiteral("line/opacity")).toDouble(),
                           settings.value(QStringLiteral("line/style")).toInt(),
                           settings.value(QStringLiteral("line/width")).toDouble());
    if (groups.contains(QStringLiteral("fill")))
        result.brush = QBrush(colorOf(settings.value(QStringLiteral("fill/color")).toString(),
                                      settings.value(QStringLiteral("fill/opacity")).toDouble()),
                              brushStyleOf(settings.value(QStringLiteral("fill/style")).toInt()));
    if (groups.contains(QStringLiteral("extend"))) {
        // toBool reads the text "0", "false" or an empty one as off and other text as on, so "1"
        // from writeIni is on.
        if (settings.contains(QStringLiteral("extend/extendL")))
            result.extendLeft = settings.value(QStringLiteral("extend/extendL")).toBool();
        if (settings.contains(QStringLiteral("extend/extendR")))
            result.extendRight = settings.value(QStringLiteral("extend/extendR")).toBool();
    }
    settings.endGroup();
    return result;
}

std::optional<StylePreset> StylePreset::readFile(const QString &path, QString *error)
{
    // Stores the reason if the caller wants one and returns nullopt, so each check below can fail
    // in one statement.
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QString shown = QDir::toNativeSeparators(path);
    const auto translated = [](const char *text) { return QCoreApplication::translate("StylePreset", text); };
    if (path.isEmpty())
        return refuse(translated("No style preset file was named."));
    const QString noPreset = translated("%1 holds no style preset of a version this program reads.").arg(shown);
    if (path.endsWith(QLatin1String(".ini"))) {
        // QSettings treats a missing file as an empty one, which would otherwise be reported as
        // holding no preset.
        if (!QFile::exists(path))
            return refuse(translated("%1 is not there.").arg(shown));
        // Must come before the QSettings below is built, because that is what parses the file.
        const QString problem = SettingsFileCheck::problem(path);
        if (!problem.isEmpty())
            return refuse(translated("%1 cannot be read: %2.").arg(shown, problem));
        QSettings settings(path, QSettings::IniFormat);
        std::optional<StylePreset> preset = fromIni(settings);
        if (!preset)
            return refuse(noPreset);
        return preset;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(translated("%1 cannot be opened: %2.").arg(shown, file.errorString()));
    // Refused by size before any of it is read into memory.
    if (file.size() > SettingsFileCheck::maximumSize)
        return refuse(translated("%1 is larger than any style preset.").arg(shown));
    // A file of known size is read at its size, not into a buffer of the largest one taken.
    const qint64 readSize = file.isSequential() ? SettingsFileCheck::maximumSize + 1 : file.size() + 1;
    // One byte more than the size is requested: a 500-byte file is read with a limit of 501. A
    // sequential device has no fixed size, so there the general maximum sets the limit.
    std::optional<StylePreset> preset = fromJsonDocument(file.read(readSize));
    if (!preset)
        return refuse(noPreset);
    return preset;
}

bool StylePreset::writeJsonFile(const QString &path, QString *error) const
{
    // The outer "stylePreset" key is the one fromJsonDocument looks up; toJson returns only the
    // object beneath it.
    const QJsonObject document{{QStringLiteral("stylePreset"), toJson()}};
    const FileWriteResult written = FileWriter::write(path, QJsonDocument(document).toJson(QJsonDocument::Indented));
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

bool StylePreset::writeIniFile(const QString &path, QString *error) const
{
    // A new file put in place whole: a preset saved under the name of an older one keeps none of
    // its keys (a fill the new one leaves out), and a failed write leaves the older one as it was.
    IniEdit file(path, IniEdit::Anew);
    // Only commit's result tells whether the file was written, so success is not reported before
    // it.
    writeIni(*file.settings());
    const FileWriteResult written = file.commit();
    // The path is put in front of the reason here, while writeJsonFile hands the writer's reason
    // on as it is.
    if (!written.ok && error)
        *error = QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), written.reason);
    return written.ok;
}
