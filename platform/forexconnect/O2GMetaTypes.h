#pragma once

// Qt meta-type declarations of the SDK types that travel through queued calls. Declared
// here once for every user; each user still registers the names it posts by
// (qRegisterMetaType<O2G2Ptr<IO2GResponse>>("O2G2Ptr<IO2GResponse>") ...). Copying an
// O2G2Ptr adds a reference, destroying it releases one, so queued copies keep objects alive.

#include "platform/forexconnect/ForexConnect.h"

#include <QMetaType>

Q_DECLARE_METATYPE(IO2GSessionStatus::O2GSessionStatus)
Q_DECLARE_METATYPE(O2GTableManagerStatus)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GTableManager>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GRequest>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GResponse>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GRow>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GOfferRow>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GResponseListener>)
Q_DECLARE_METATYPE(O2G2Ptr<IO2GMarketDataSnapshotResponseReader>)
Q_DECLARE_METATYPE(O2G2Ptr<pricehistorymgr::IError>)
Q_DECLARE_METATYPE(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorRequest>)
Q_DECLARE_METATYPE(O2G2Ptr<pricehistorymgr::IPriceHistoryCommunicatorResponse>)
