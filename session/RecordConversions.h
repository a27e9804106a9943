#pragma once

#include "session/Account.h"
#include "session/ClosedTrade.h"
#include "session/Message.h"
#include "session/Offer.h"
#include "session/Order.h"
#include "session/Summary.h"
#include "session/Trade.h"

namespace haverlund::forexconnect {

// Partial update of a stored offer from the values of a changed offers row: only values the
// row reported (validity flag set) are copied and flagged; an empty instrument is ignored;
// `pipCost` is always copied; flags are never cleared.
void applyOfferChanges(Offer &stored, const Offer &changes);

// Registers the row pointer and the seven record types with Qt's meta-type system, so that
// they travel through queued connections and QVariants. Idempotent.
void registerRecordMetaTypes();

} // namespace haverlund::forexconnect
