#pragma once

// The broker session: login and logout, status, listeners, table manager, login rules,
// factories and request sending.
//
// Every listener callback arrives on a thread the SDK owns (one dispatcher thread per
// session, which delivers callbacks in order), never on the caller's thread. Requests are
// answered asynchronously: sendRequest returns at once.

#include "platform/brokerconnect/IBCLoginRules.h"
#include "platform/brokerconnect/IBCRequest.h"
#include "platform/brokerconnect/IBCResponseReaders.h"
#include "platform/brokerconnect/IBCTable.h"
#include "platform/brokerconnect/IBCTimeConverter.h"

class IBCSessionStatus : public IAddRef
{
public:
    enum BCSessionStatus
    {
        Disconnected = 0,
        Connecting = 1,
        TradingSessionRequested = 2,
        Connected = 3,
        Reconnecting = 4,
        Disconnecting = 5,
        SessionLost = 6,
        PriceSessionReconnecting = 7,
        ConnectedWithNeedToChangePassword = 8,
        ChartSessionReconnecting = 9
    };

    virtual void onSessionStatusChanged(BCSessionStatus status) = 0;
    // Followed by the status Disconnected.
    virtual void onLoginFailed(const char *error) = 0;
};

// Answers to sent requests and the stream of table updates. The response is borrowed for
// the call (add a reference to keep it).
class IBCResponseListener : public IAddRef
{
public:
    virtual void onRequestCompleted(const char *requestId, IBCResponse *response) = 0;
    virtual void onRequestFailed(const char *requestId, const char *error) = 0;
    virtual void onTablesUpdates(IBCResponse *data) = 0;
};

class IBCSessionDescriptor : public IAddRef
{
public:
    virtual const char *getID() = 0;
    virtual const char *getName() = 0;
    virtual const char *getDescription() = 0;
    virtual bool requiresPin() = 0;
};

class IBCSessionDescriptorCollection : public IAddRef
{
public:
    virtual int size() = 0;
    // With a reference, or nullptr.
    virtual IBCSessionDescriptor *get(int index) = 0;
};

class IBCAccountRow;

class IBCSession : public IAddRef
{
public:
    // The outcome arrives only as statuses (0 -> 1 -> [2] -> 3 or 8) or as onLoginFailed
    // followed by 0. Returns false only when a login is already under way.
    virtual bool login(const char *user, const char *password, const char *url, const char *connection) = 0;
    // 5 -> 0.
    virtual void logout() = 0;
    virtual IBCSessionStatus::BCSessionStatus getSessionStatus() = 0;
    // The broker's clock (UTC OLE date); 0 while not connected.
    virtual DATE getServerTime() = 0;

    // Listeners are held with a reference until unsubscribed.
    virtual void subscribeSessionStatus(IBCSessionStatus *listener) = 0;
    virtual void unsubscribeSessionStatus(IBCSessionStatus *listener) = 0;
    virtual void subscribeResponse(IBCResponseListener *listener) = 0;
    virtual void unsubscribeResponse(IBCResponseListener *listener) = 0;

    // The trading sub-sessions offered while the status is TradingSessionRequested; meant to
    // be called inside the status callback. With a reference; nullptr when none.
    virtual IBCSessionDescriptorCollection *getTradingSessionDescriptors() = 0;
    // Continues the login with the chosen sub-session; a wrong id or PIN ends the login
    // with onLoginFailed then Disconnected.
    virtual void setTradingSession(const char *sessionId, const char *pin) = 0;

    // Call before login: with TableManagerModeYes the session keeps the seven tables and
    // reports TablesLoading then TablesLoaded (or TablesLoadFailed) to the listener.
    virtual void useTableManager(BCTableManagerMode mode, IBCTableManagerListener *listener) = 0;
    // With a reference; nullptr when not used or not logged in.
    virtual IBCTableManager *getTableManager() = 0;

    // Each with a reference.
    virtual IBCLoginRules *getLoginRules() = 0;
    virtual IBCRequestFactory *getRequestFactory() = 0;
    virtual IBCResponseReaderFactory *getResponseReaderFactory() = 0;
    virtual IBCTimeConverter *getTimeConverter() = 0;

    // Answered through the response listeners (each batch child on its own).
    virtual void sendRequest(IBCRequest *request) = 0;

    // Address of a report for the account and period (UTC OLE dates, 0 = open). Without a
    // buffer: the length needed, the terminating NUL included. With a buffer of at least
    // that size: writes the address and returns its length with the NUL. 0 on failure (no
    // account, unknown language or format, buffer too small, not connected).
    virtual int getReportURL(char *buffer, int bufferSize, IBCAccountRow *account, DATE from, DATE to,
                             const char *format, const char *reportType, const char *langID, long reserved) = 0;
};
