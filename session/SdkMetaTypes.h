#pragma once

// The SDK types that travel through queued calls are declared once, in the SDK layer.
#include "platform/brokerconnect/BCMetaTypes.h"
