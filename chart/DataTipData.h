/*
 * Carries the rows and time of one data tip as a plain value that can travel in a QVariant. The
 * time spec starts as UTC, and hasTimeSpec() tells a spec that was set, even UTC itself, from that
 * default.
 */
#pragma once

#include "chart/DataTipValue.h"

#include <QtGlobal>

// The contents of one data tip: a bar's rows and its time.
class DataTipData
{
public:
    DataTipData() = default;

    void setRows(const QVector<DataTipValue> &rows) { m_rows = rows; }
    QVector<DataTipValue> rows() const { return m_rows; }
    void setTime(qint64 time) { m_time = time; }
    qint64 time() const { return m_time; }
    void setTimeSpec(Qt::TimeSpec spec) { m_timeSpec = spec; m_hasTimeSpec = true; }
    Qt::TimeSpec timeSpec() const { return m_timeSpec; }
    bool hasTimeSpec() const { return m_hasTimeSpec; }

private:
    QVector<DataTipValue> m_rows;
    qint64 m_time = 0;
    Qt::TimeSpec m_timeSpec = Qt::UTC;
    bool m_hasTimeSpec = false;
};

Q_DECLARE_METATYPE(DataTipData)
