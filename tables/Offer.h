#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's offer table as a plain value; row id: offer id. Fields up to `valueDate` each have a validity flag telling whether the row carried a value for it; `pipCost` has none.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct Offer {
    QByteArray offerId;
    QByteArray instrument;
    QByteArray quoteId;
    double bid = 0.0;
    double ask = 0.0;
    double low = 0.0;
    double high = 0.0;
    qint32 volume = 0;
    QDateTime time;
    QByteArray bidTradable;
    QByteArray askTradable;
    double sellInterest = 0.0;
    double buyInterest = 0.0;
    QByteArray contractCurrency;
    qint32 digits = 0;
    double pointSize = 0.0;
    QByteArray subscriptionStatus;
    qint32 instrumentType = 0;
    double contractMultiplier = 0.0;
    QByteArray tradingStatus;
    QByteArray valueDate;
    double pipCost = 0.0;

    bool offerIdValid = false;
    bool instrumentValid = false;
    bool quoteIdValid = false;
    bool bidValid = false;
    bool askValid = false;
    bool lowValid = false;
    bool highValid = false;
    bool volumeValid = false;
    bool timeValid = false;
    bool bidTradableValid = false;
    bool askTradableValid = false;
    bool sellInterestValid = false;
    bool buyInterestValid = false;
    bool contractCurrencyValid = false;
    bool digitsValid = false;
    bool pointSizeValid = false;
    bool subscriptionStatusValid = false;
    bool instrumentTypeValid = false;
    bool contractMultiplierValid = false;
    bool tradingStatusValid = false;
    bool valueDateValid = false;
};

inline const QByteArray &rowIdOf(const Offer &record)
{
    return record.offerId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::Offer)
