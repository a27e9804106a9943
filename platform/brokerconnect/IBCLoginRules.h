#pragma once

// What the broker tells about the account at login: which tables come preloaded (with their
// refresh responses), the system properties and the trading settings.

#include "platform/brokerconnect/IBCRequest.h"
#include "platform/brokerconnect/IBCRow.h"

class IBCTradingSettingsProvider : public IAddRef
{
public:
    // Trailing-stop bounds in pips (a trail step of 1 means dynamic).
    virtual int getMinTrailingStep() = 0;
    virtual int getMaxTrailingStep() = 0;
    // Per instrument and account; -1 for an unknown instrument (account may be nullptr: the
    // instrument's own value).
    virtual int getMinQuantity(const char *instrument, IBCAccountRow *account) = 0;
    virtual int getMaxQuantity(const char *instrument, IBCAccountRow *account) = 0;
    virtual int getBaseUnitSize(const char *instrument, IBCAccountRow *account) = 0;
    // Maintenance margin in account money of one lot of the instrument's own size (its base unit
    // with no account; not the account's base unit); -1 for an unknown instrument.
    virtual double getMMR(const char *instrument, IBCAccountRow *account) = 0;
    // Where the daily open of an instrument comes from: 0 = the bar before the latest daily
    // bar, 1 = the latest daily bar; -1 for an unknown instrument.
    virtual int getDailyOpenSource(const char *instrument) = 0;
};

class IBCLoginRules : public IAddRef
{
public:
    virtual bool isTableLoadedByDefault(BCTable table) = 0;
    // The table's rows as of now (GetOffers / GetAccounts), with a reference; nullptr for a
    // table that is not preloaded or before login.
    virtual IBCResponse *getTableRefreshResponse(BCTable table) = 0;
    // A GetSystemProperties response ("BASE_CRNCY" ...), with a reference.
    virtual IBCResponse *getSystemPropertiesResponse() = 0;
    virtual IBCTradingSettingsProvider *getTradingSettingsProvider() = 0;
};
