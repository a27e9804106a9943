#pragma once

// Qt meta-type declarations of the SDK types that travel through queued calls. Declared
// here once for every user; each user still registers the names it posts by
// (qRegisterMetaType<BCPtr<IBCResponse>>("BCPtr<IBCResponse>") ...). Copying an
// BCPtr adds a reference, destroying it releases one, so queued copies keep objects alive.

#include "platform/brokerconnect/BrokerConnect.h"

#include <QMetaType>

Q_DECLARE_METATYPE(IBCSessionStatus::BCSessionStatus)
Q_DECLARE_METATYPE(BCTableManagerStatus)
Q_DECLARE_METATYPE(BCPtr<IBCTableManager>)
Q_DECLARE_METATYPE(BCPtr<IBCRequest>)
Q_DECLARE_METATYPE(BCPtr<IBCResponse>)
Q_DECLARE_METATYPE(BCPtr<IBCRow>)
Q_DECLARE_METATYPE(BCPtr<IBCOfferRow>)
Q_DECLARE_METATYPE(BCPtr<IBCResponseListener>)
Q_DECLARE_METATYPE(BCPtr<IBCMarketDataSnapshotResponseReader>)
Q_DECLARE_METATYPE(BCPtr<pricehistorymgr::IError>)
Q_DECLARE_METATYPE(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorRequest>)
Q_DECLARE_METATYPE(BCPtr<pricehistorymgr::IPriceHistoryCommunicatorResponse>)
