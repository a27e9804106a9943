#pragma once

#include "tables/Account.h"
#include "tables/ClosedTrade.h"
#include "tables/Message.h"
#include "tables/Offer.h"
#include "tables/Order.h"
#include "tables/Summary.h"
#include "tables/Trade.h"
#include "session/SdkMetaTypes.h"

namespace haverlund::brokerconnect {

// Full conversions of SDK table rows; a null row gives a default record. `toOrder`,
// `toTrade` and `toClosedTrade` leave `instrument` empty: the table bridge fills it.
Account toAccount(IBCAccountTableRow *row);
Offer toOffer(IBCOfferTableRow *row);
Order toOrder(IBCOrderTableRow *row);
Trade toTrade(IBCTradeTableRow *row);
ClosedTrade toClosedTrade(IBCClosedTradeTableRow *row);
Message toMessage(IBCMessageTableRow *row);
Summary toSummary(IBCSummaryTableRow *row);

// Partial update of a stored offer from a changed offers row (see below for the rules).
void applyOfferChanges(Offer &stored, IBCOfferTableRow *row);

// Partial update of a stored offer from the values of a changed offers row: only values the
// row reported (validity flag set) are copied and flagged; an empty instrument is ignored;
// `pipCost` is always copied; flags are never cleared.
void applyOfferChanges(Offer &stored, const Offer &changes);

// Registers the row pointer and the seven record types with Qt's meta-type system, so that
// they travel through queued connections and QVariants. Idempotent.
void registerRecordMetaTypes();

} // namespace haverlund::brokerconnect
