#pragma once

// Candle periods of the broker's market and the local quote store.
//
// All dates here are OLE dates in New York time (IBCTimeConverter::EST). The trading day
// starts at 17:00 New York time: callers pass the hour offset -7 (the day starts 7 hours
// before midnight). The week runs from Sunday 17:00 to Friday 17:00; the time from Friday
// 17:00 to Sunday 17:00 is the weekend break. A trading month (year) is made of the trading
// days whose date falls in the calendar month (year). Thread-safe and cheap.

#include "platform/brokerconnect/BCPtr.h"
#include "platform/brokerconnect/BCDateUtils.h"
#include "platform/brokerconnect/BCEnums.h"

namespace quotesmgr {

class CandlePeriod
{
public:
    // "t1", "m1" ... "m30", "H1" ... "H12", "D1", "W1", "M1", "Y1" -> unit and size. The unit
    // letter is case-sensitive (m minute, M month). false for anything else.
    static bool parsePeriod(const char *period, BCTimeFrameUnit &unit, int &size);
    // The candle of (unit, size) holding date: [start, end). Minutes align within the hour,
    // hours within the trading day, days and weeks start with the trading day. false for an
    // invalid unit, size or date.
    static bool getCandle(DATE date, BCTimeFrameUnit unit, int size, int tradingDayOffset, int tradingWeekOffset,
                          DATE &start, DATE &end);
    // true when date lies in the weekend break; nonTradingEnd = where the break ends.
    static bool isNonTrading(DATE date, int tradingDayOffset, DATE &nonTradingEnd);
    static bool getTradingMonth(DATE date, int tradingDayOffset, DATE &start, DATE &end);
    static bool getTradingYear(DATE date, int tradingDayOffset, DATE &start, DATE &end);
};

class IInstrument : public IAddRef
{
public:
    virtual const char *getName() = 0;
    // Newest stored quote of the timeframe (New York time), 0 when none is stored.
    virtual DATE getLatestQuoteDate(const char *timeframe) = 0;
    virtual DATE getOldestQuoteDate(const char *timeframe) = 0;
};

class IInstruments : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr.
    virtual IInstrument *get(int index) = 0;
    virtual IInstrument *find(const char *name) = 0;
};

class IQuotesManager : public IAddRef
{
public:
    // The instruments with stored quotes (the argument is reserved: pass 0), with a reference.
    virtual IInstruments *getInstruments(int reserved) = 0;
};

} // namespace quotesmgr
