#pragma once

// The whole broker SDK surface in one include.

#include "platform/brokerconnect/CBCTransport.h"
#include "platform/brokerconnect/IBCLoginRules.h"
#include "platform/brokerconnect/IBCRequest.h"
#include "platform/brokerconnect/IBCResponseReaders.h"
#include "platform/brokerconnect/IBCRow.h"
#include "platform/brokerconnect/IBCSession.h"
#include "platform/brokerconnect/IBCTable.h"
#include "platform/brokerconnect/IBCTimeConverter.h"
#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCDateUtils.h"
#include "platform/brokerconnect/BCEnums.h"
#include "platform/brokerconnect/PriceHistoryMgr.h"
#include "platform/brokerconnect/QuotesMgr.h"
