#pragma once

// Numbers of the broker SDK's enumerations. The numeric values are part of the protocol the
// program relies on (table numbers, response types, statuses); keep them as they are.

// The broker's seven live tables.
enum BCTable
{
    TableUnknown = -1,
    Offers = 0,
    Accounts = 1,
    Orders = 2,
    Trades = 3,
    ClosedTrades = 4,
    Messages = 5,
    Summary = 6
};

// What happened to a table row.
enum BCTableUpdateType
{
    UpdateUnknown = -1,
    Insert = 0,
    Update = 1,
    Delete = 2
};

// The state of one table (IBCTableListener::onStatusChanged).
enum BCTableStatus
{
    TableStatusInitial = 0,
    TableStatusRefreshing = 1,
    TableStatusRefreshed = 2,
    TableStatusFailed = 3
};

// The state of the table manager as a whole.
enum BCTableManagerStatus
{
    TablesLoading = 0,
    TablesLoaded = 1,
    TablesLoadFailed = 2
};

// Whether the session keeps a table manager (IBCSession::useTableManager).
enum BCTableManagerMode
{
    TableManagerModeNo = 0,
    TableManagerModeYes = 1
};

// IBCResponse::getType.
enum BCResponseType
{
    ResponseTypeUnknown = -1,
    TablesUpdates = 0,
    MarketDataSnapshot = 1,
    GetAccounts = 2,
    GetOffers = 3,
    GetOrders = 4,
    GetTrades = 5,
    GetClosedTrades = 6,
    GetMessages = 7,
    CreateOrderResponse = 8,
    GetSystemProperties = 9,
    CommandResponse = 10,
    MarginRequirementsResponse = 11
};

// Units of a timeframe (IBCTimeframe::getUnit) and of the candle-period utilities.
enum BCTimeFrameUnit
{
    UnitTick = 0,
    UnitMinute = 1,
    UnitHour = 2,
    UnitDay = 3,
    UnitWeek = 4,
    UnitMonth = 5,
    UnitYear = 6
};

// Column searches of the tables.
enum BCRelationalOperators
{
    EqualTo = 0,
    NotEqualTo = 1
};

enum BCLogicOperators
{
    OperatorAND = 0,
    OperatorOR = 1
};

// Last argument of IBCRequestFactory::fillMarketDataSnapshotRequestTime: how the open price
// of a candle is taken.
enum BCCandleOpenPriceMode
{
    PreviousClose = 0,
    FirstTick = 1
};

// Keys of the request value maps (IBCValueMap). The setters take plain int keys, so both
// these names and the numbers can be used.
struct BCRequestParams
{
    enum Key : int
    {
        Command = 1,
        AccountID = 2,
        OfferID = 3,
        TradeID = 4,
        BuySell = 5,
        Amount = 6,
        Rate = 7,
        RateStop = 8,
        RateLimit = 9,
        TrailStep = 11,
        TimeInForce = 12,
        OrderID = 14,
        PegOffsetStop = 15,
        PegOffsetLimit = 16,
        PegTypeStop = 17,
        PegTypeLimit = 18,
        PegOffset = 19,
        PegType = 20,
        NetQuantity = 21,
        OrderType = 22,
        RateMin = 23,
        RateMax = 24,
        SubscriptionStatus = 26,
        Symbol = 38,
        NewPassword = 39,
        ExpireDateTime = 82
    };
};
using BCRequestParamsEnum = BCRequestParams::Key;
