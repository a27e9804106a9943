/*
 * Converts levels between three forms: the struct, its JSON object and the line to draw with its
 * label. The list functions apply the single-level ones to each element, and the record functions
 * wrap the list in two outer objects as bytes. Reading is lenient for single fields, which fall
 * back to defaults, but strict about the level array itself.
 */
#include "chart/drawings/StyledLevel.h"

#include <QJsonDocument>
#include <QLocale>

bool StyledLevel::operator==(const StyledLevel &other) const
{
    // Value and width are compared exactly, without a tolerance, so a level changed by rounding
    // counts as different.
    return value == other.value && color == other.color && width == other.width && style == other.style
           && enabled == other.enabled;
}

QVector<StyledLevel> styledLevels(std::initializer_list<double> values)
{
    QVector<StyledLevel> levels;
    for (double v : values) {
        StyledLevel level;
        level.value = v;
        levels.append(level);
    }
    return levels;
}

QJsonObject styledLevelToJson(const StyledLevel &level)
{
    QJsonObject o;
    o.insert(QStringLiteral("enabled"), level.enabled ? 1 : 0);
    o.insert(QStringLiteral("value"), level.value);
    if (level.color.isValid()) {
        o.insert(QStringLiteral("color"), level.color.name(QColor::HexRgb));
        // The HexRgb name carries no alpha, so opacity is stored separately, and only when the
        // colour is not fully opaque. A record without it reads back as opaque.
        if (level.color.alpha() != 255)
            o.insert(QStringLiteral("opacity"), level.color.alphaF());
    }
    o.insert(QStringLiteral("style"), level.style);
    o.insert(QStringLiteral("width"), level.width);
    return o;
}

StyledLevel styledLevelFromJson(const QJsonObject &o)
{
    StyledLevel level;
    // Written as 1 or 0; a JSON boolean from other writers means the same.
    const QJsonValue enabled = o.value(QStringLiteral("enabled"));
    // A missing key reads as 0 and therefore gives a disabled level, unlike a default-constructed
    // one.
    level.enabled = enabled.isBool() ? enabled.toBool() : enabled.toDouble(0) != 0;
    level.value = o.value(QStringLiteral("value")).toDouble(0);
    const QJsonValue color = o.value(QStringLiteral("color"));
    if (color.isString() && QColor::isValidColor(color.toString()))
        level.color = QColor(color.toString());
    const QJsonValue opacity = o.value(QStringLiteral("opacity"));
    // The colour has to be set first, because assigning it replaces the alpha. Opacity without a
    // valid colour is ignored, and values outside 0 to 1 are clamped: 1.5 becomes 1.
    if (opacity.isDouble() && level.color.isValid())
        level.color.setAlphaF(qBound(0.0, opacity.toDouble(), 1.0));
    level.style = o.value(QStringLiteral("style")).toInt(0);
    level.width = o.value(QStringLiteral("width")).toDouble(0);
    return level;
}

QJsonArray styledLevelsToJson(const QVector<StyledLevel> &levels)
{
    QJsonArray array;
    for (const StyledLevel &level : levels)
        array.append(styledLevelToJson(level));
    return array;
}

QVector<StyledLevel> styledLevelsFromJson(const QJsonArray &array)
{
    QVector<StyledLevel> levels;
    levels.reserve(array.size());
    for (const QJsonValue &v : array)
        levels.append(styledLevelFromJson(v.toObject()));
    return levels;
}

StyledLevelLine styledLevelLine(const StyledLevel &level, double price, double fromX, double toX)
{
    StyledLevelLine line;
    line.start = QPointF(fromX, price);
    line.end = QPointF(toX, price);
    line.color = level.color;
    line.width = level.width;
    line.style = level.style;
    line.text = styledLevelLabel(level.value, price);
    line.enabled = level.enabled;
    return line;
}

QString styledLevelLabel(double value, double price)
{
    const QLocale locale;
    // The price keeps six significant digits, not six decimals: 1.234567 shows as 1.23457, and
    // 1234567 switches to exponent form.
    return QStringLiteral("%1 (%2)").arg(locale.toString(value * 100, 'f', 1), locale.toString(price, 'g', 6));
}

QByteArray styledLevelsRecord(const QVector<StyledLevel> &levels)
{
    QJsonObject inner;
    inner.insert(QStringLiteral("levels"), styledLevelsToJson(levels));
    QJsonObject outer;
    outer.insert(QStringLiteral("parameters"), inner);
    return QJsonDocument(outer).toJson(QJsonDocument::Indented);
}

bool styledLevelsFromRecord(const QByteArray &bytes, QVector<StyledLevel> *levels)
{
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    const QJsonValue value =
        doc.object().value(QStringLiteral("parameters")).toObject().value(QStringLiteral("levels"));
    // Unparsable bytes end up here too, as an undefined value. The output list is untouched on
    // failure, while an empty array succeeds and empties it.
    if (!value.isArray())
        return false;
    *levels = styledLevelsFromJson(value.toArray());
    return true;
}
