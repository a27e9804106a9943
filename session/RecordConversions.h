#pragma once

#include "tables/Account.h"
#include "tables/ClosedTrade.h"
#include "tables/Message.h"
#include "tables/Offer.h"
#include "tables/Order.h"
#include "tables/Summary.h"
#include "tables/Trade.h"
#include "session/SdkMetaTypes.h"

namespace haverlund::forexconnect {

// Full conversions of SDK table rows; a null row gives a default record. `toOrder`,
// `toTrade` and `toClosedTrade` leave `instrument` empty: the table bridge fills it.
Account toAccount(IO2GAccountTableRow *row);
Offer toOffer(IO2GOfferTableRow *row);
Order toOrder(IO2GOrderTableRow *row);
Trade toTrade(IO2GTradeTableRow *row);
ClosedTrade toClosedTrade(IO2GClosedTradeTableRow *row);
Message toMessage(IO2GMessageTableRow *row);
Summary toSummary(IO2GSummaryTableRow *row);

// Partial update of a stored offer from a changed offers row (see below for the rules).
void applyOfferChanges(Offer &stored, IO2GOfferTableRow *row);

// Partial update of a stored offer from the values of a changed offers row: only values the
// row reported (validity flag set) are copied and flagged; an empty instrument is ignored;
// `pipCost` is always copied; flags are never cleared.
void applyOfferChanges(Offer &stored, const Offer &changes);

// Registers the row pointer and the seven record types with Qt's meta-type system, so that
// they travel through queued connections and QVariants. Idempotent.
void registerRecordMetaTypes();

} // namespace haverlund::forexconnect
