/*
 * Holds a name, value and colour for one data tip row, each with a flag that its setter raises.
 * The flags let a reader tell a value of 0 that was set from a row without a value, and no setter
 * lowers them again. Precision and the header mark have no flag, so their defaults, 0 and false,
 * look the same as set ones.
 */
#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVector>

// One row of the data tip (the read-out of the bar under the cursor).
class DataTipValue
{
public:
    DataTipValue() = default;

    void setName(const QString &name) { m_name = name; m_hasName = true; }
    QString name() const { return m_name; }
    void setValue(double value) { m_value = value; m_hasValue = true; }
    double value() const { return m_value; }
    void setColor(const QColor &color) { m_color = color; m_hasColor = true; }
    QColor color() const { return m_color; }
    void setPrecision(int precision) { m_precision = precision; }
    int precision() const { return m_precision; }
    void setHeader(bool header) { m_header = header; }
    bool isHeader() const { return m_header; }

    bool hasName() const { return m_hasName; }
    bool hasValue() const { return m_hasValue; }
    bool hasColor() const { return m_hasColor; }

private:
    QString m_name;
    double m_value = 0;
    QColor m_color;
    int m_precision = 0;
    bool m_header = false;
    bool m_hasName = false;
    bool m_hasValue = false;
    bool m_hasColor = false;
};

Q_DECLARE_METATYPE(DataTipValue)
