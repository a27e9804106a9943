#pragma once

#include "reports/ReportCells.h"

#include <atomic>
#include <memory>
#include <mutex>

class ReportAnalyticDownloader;

// The way from one running parse (on a pool thread) back to its downloader (on the GUI
// thread). Each parse has its own channel. Results are queued calls of the downloader's slots;
// once the downloader detaches the channel (a new document, or its own end) nothing more
// reaches it, not even calls queued before, and the parse stops at its next token.
class ReportParseChannel : public std::enable_shared_from_this<ReportParseChannel>
{
public:
    explicit ReportParseChannel(ReportAnalyticDownloader *receiver);

    // GUI thread.
    void detach();
    // Tables not yet finished are not delivered; the parse still reports its end.
    void cancel() { m_cancelled.store(true); }

    // Any thread.
    bool isCancelled() const { return m_cancelled.load(); }
    bool isDetached() const { return m_detached.load(); }

    // Pool thread: queue a result for the downloader.
    void statusUpdate(const QString &message);
    void finishedTable(const QString &name, const QList<VariantCell> &rows, const QList<StringCell> &head);
    void parameters(const StringCell &parameters);
    void tablesLoaded();
    // The document could not be read at all: no tables follow.
    void failed(const QString &message);

private:
    template <typename Call>
    void post(Call call);

    std::mutex m_mutex; // guards m_receiver against the downloader's end
    ReportAnalyticDownloader *m_receiver;
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_detached{false};
};
