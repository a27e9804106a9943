#pragma once

// The whole broker SDK surface in one include.

#include "platform/forexconnect/CO2GTransport.h"
#include "platform/forexconnect/IO2GLoginRules.h"
#include "platform/forexconnect/IO2GRequest.h"
#include "platform/forexconnect/IO2GResponseReaders.h"
#include "platform/forexconnect/IO2GRow.h"
#include "platform/forexconnect/IO2GSession.h"
#include "platform/forexconnect/IO2GTable.h"
#include "platform/forexconnect/IO2GTimeConverter.h"
#include "platform/forexconnect/O2G2Ptr.h"
#include "platform/forexconnect/O2GDateUtils.h"
#include "platform/forexconnect/O2GEnums.h"
#include "platform/forexconnect/PriceHistoryMgr.h"
#include "platform/forexconnect/QuotesMgr.h"
