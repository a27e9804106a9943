#pragma once

#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <initializer_list>

// One level of a Fibonacci tool: the fraction of the move (0.618 for 61.8 %), its line style
// and whether it is drawn. An invalid colour means none was chosen; the alpha is the opacity.
struct StyledLevel
{
    double value = 0;
    QColor color;
    double width = 1.0;
    int style = 1; // a Qt::PenStyle
    bool enabled = true;

    bool operator==(const StyledLevel &other) const;
    bool operator!=(const StyledLevel &other) const { return !(*this == other); }
};

// The line a level gives on the chart, in plot coordinates, with its label.
struct StyledLevelLine
{
    QPointF start;
    QPointF end;
    QColor color;
    double width = 1.0;
    int style = 1;
    QString text;
    bool enabled = true;
};

// Levels at the given values, each enabled, solid, 1 pixel, without a colour of its own.
QVector<StyledLevel> styledLevels(std::initializer_list<double> values);

// The JSON form shared by the drawing records and the level presets.
QJsonObject styledLevelToJson(const StyledLevel &level);
StyledLevel styledLevelFromJson(const QJsonObject &object);
QJsonArray styledLevelsToJson(const QVector<StyledLevel> &levels);
QVector<StyledLevel> styledLevelsFromJson(const QJsonArray &array);

// The line of a level at a price from one bar to another, labelled.
StyledLevelLine styledLevelLine(const StyledLevel &level, double price, double fromX, double toX);

// "61.8 (1.23457)": the level in percent and its price, in the default locale.
QString styledLevelLabel(double value, double price);

// The record form of a level list: the bytes of {"parameters": {"levels": [...]}}.
QByteArray styledLevelsRecord(const QVector<StyledLevel> &levels);
// The levels of a record's bytes; false when they hold no level array.
bool styledLevelsFromRecord(const QByteArray &bytes, QVector<StyledLevel> *levels);
