/*
 * Turns a parse's results into slot calls on the receiver's thread. Each result method copies its
 * arguments into a closure that post() queues. The mutex shared with detach() means a result is
 * either queued before detaching or dropped.
 */
#include "reports/ReportParseChannel.h"

#include "reports/ReportAnalyticDownloader.h"

ReportParseChannel::ReportParseChannel(ReportAnalyticDownloader *receiver) : m_receiver(receiver)
{
}

void ReportParseChannel::detach()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The flag stops calls already queued; the null pointer stops new ones.
    m_detached.store(true);
    m_receiver = nullptr;
}

template <typename Call>
void ReportParseChannel::post(Call call)
{
    // Held until the call is queued, so a downloader that detaches before it is destroyed cannot
    // vanish in between.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_receiver)
        return;
    ReportAnalyticDownloader *receiver = m_receiver;
    // Keeps the channel alive for the queued call's check; a shared_ptr must own the channel.
    std::shared_ptr<ReportParseChannel> self = shared_from_this();
    // Checked again on arrival: the downloader may have moved on to another document since.
    QMetaObject::invokeMethod(
        receiver,
        [self, receiver, call] {
            if (!self->isDetached())
                call(receiver);
        },
        Qt::QueuedConnection);
}

void ReportParseChannel::statusUpdate(const QString &message)
{
    post([message](ReportAnalyticDownloader *d) { d->slotStatusUpdate(message); });
}

void ReportParseChannel::finishedTable(const QString &name, const QList<VariantCell> &rows,
                                       const QList<StringCell> &head)
{
    post([name, rows, head](ReportAnalyticDownloader *d) { d->slotFinishedTable(name, rows, head); });
}

void ReportParseChannel::parameters(const StringCell &parameters)
{
    post([parameters](ReportAnalyticDownloader *d) { d->slotParameters(parameters); });
}

void ReportParseChannel::tablesLoaded()
{
    post([](ReportAnalyticDownloader *d) { d->slotTablesLoaded(); });
}

void ReportParseChannel::failed(const QString &message)
{
    post([message](ReportAnalyticDownloader *d) { d->slotFailed(message); });
}
