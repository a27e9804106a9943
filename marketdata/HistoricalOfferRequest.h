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
    bool wholePeriods = false; // a finer source asked up to the end of the period that holds `to`
    int count = 0;           // bars of interval still wanted
    int queryDepth = 0;      // most bars one snapshot answer of the source holds
    bool includeWeekends = false;
    bool continuation = true;
    // Rows at `to` that earlier pages already delivered: this page's answer repeats them at
    // its end (`to` is inclusive), so the request asks for that many more.
    int edgeRows = 0;
    int rowLimit = 0;        // most rows the sent request can answer; 0 unknown
    int answerRows = -1;     // rows of the broker's answer before preparation; -1 none yet
    qint64 answerFirstMs = 0; // time of the answer's oldest row

    // A range request is done when its end has passed its start, any other when no more bars
    // are wanted. A range that ends at its start still has the samples of that instant to come.
    bool isComplete() const
    {
        if (to != 0 && from != 0)
            return to < from;
        return count < 1;
    }
};
