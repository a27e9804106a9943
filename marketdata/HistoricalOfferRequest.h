#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One sent price-history request or page: what was asked and how far the history has come.
// Dates are UTC OLE automation dates, 0 meaning none.
class HistoricalOfferRequest : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    int side = 0;            // HistoricalOffer::Price
    double from = 0;
    double to = 0;
    QByteArray requestId;    // SDK id of a snapshot request
    QString symbol;
    QString interval;        // the requested code, never the source code
    bool resample = false;
    int count = 0;           // bars of interval still wanted
    int queryDepth = 0;      // most bars one snapshot answer of the source holds
    bool includeWeekends = false;
    bool continuation = true;

    // A range request is done when its range has shrunk below 0.001 days, any other when no
    // more bars are wanted.
    bool isComplete() const
    {
        if (to != 0 && from != 0)
            return to - from < 0.001;
        return count < 1;
    }
};
