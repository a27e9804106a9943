#pragma once

#include <QPersistentModelIndex>
#include <QString>

class QAbstractItemModel;

// What the quote bar needs of the broker's offers: the offer list model (instrument in
// column 1; roles Qt::UserRole + 2 instrument, + 4 bid, + 5 ask, + 6 low, + 7 high), the row
// of an instrument, the display digits of a row and whether the broker lists an interval.
class QuoteSource
{
public:
    virtual ~QuoteSource() = default;

    virtual QAbstractItemModel *offerModel() const = 0;
    virtual QPersistentModelIndex findRowByInstrument(const QString &instrument) const = 0;
    virtual int displayDigits(const QModelIndex &row) const = 0;
    virtual bool isTimeframeSupported(const QString &interval) const = 0;

    enum Role {
        InstrumentRole = 0x0100 + 2,
        BidRole = 0x0100 + 4,
        AskRole = 0x0100 + 5,
        LowRole = 0x0100 + 6,
        HighRole = 0x0100 + 7,
    };
};
