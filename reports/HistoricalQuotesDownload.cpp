#include "reports/HistoricalQuotesDownload.h"

#include "marketdata/IPriceHistoryMediator.h"
#include "shell/FileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

HistoricalQuotesDownload::HistoricalQuotesDownload(hvdata::IPriceHistoryMediator *mediator, QObject *parent)
    : QObject(parent)
    , m_mediator(mediator)
{
    if (mediator) {
        connect(mediator, &hvdata::IPriceHistoryMediator::requestFinished, this,
                &HistoricalQuotesDownload::requestFinished);
        connect(mediator, &hvdata::IPriceHistoryMediator::requestFailed, this,
                &HistoricalQuotesDownload::requestFailed);
    }
}

HistoricalQuotesDownload::~HistoricalQuotesDownload()
{
    // Not finished: a file of the chosen name stays as it was.
    cancelRequest();
    closeFile(m_written > 0 && !m_hadFile);
}

bool HistoricalQuotesDownload::start(const Request &request, const QString &filePath, QString *error)
{
    stop();
    m_filePath = filePath;
    m_written = 0;
    m_kept = false;
    const QFileInfo chosen(filePath);
    m_hadFile = chosen.exists() || chosen.isSymLink();
    if (!m_mediator) {
        if (error)
            *error = tr("There is no market data to download from.");
        return false;
    }
    if (chosen.isDir()) {
        if (error)
            *error = tr("Cannot write %1: it is a folder.").arg(filePath);
        return false;
    }
    // A device or a pipe is written as it is: there is no file to keep, nor one to put beside.
    // A file is made whole in memory and put in place by the writer when the download ends.
    m_content.clear();
    if (chosen.exists() && !chosen.isFile()) {
        m_file.reset(new QFile(filePath));
        if (!m_file->open(QIODevice::WriteOnly | QIODevice::Text)) {
            if (error)
                *error = tr("Cannot write %1: %2").arg(filePath, m_file->errorString());
            m_file.reset();
            return false;
        }
    } else if (!QFileInfo(chosen.absolutePath()).isDir()) {
        if (error)
            *error = tr("Cannot write %1: %2").arg(filePath, FileWriter::reasonFor(ENOENT, chosen.absoluteFilePath()));
        return false;
    }
    m_open = true;
    m_request = request;
    m_format.reset(new QuoteExportFormat(request.format, request.interval, request.timeSpec, request.milliseconds,
                                         request.digits));
    m_endBound = request.to;
    m_edge.clear();
    m_followingPages = false;
    m_requestId = m_mediator->requestDefaultFeedHistory(request.symbol, request.interval, request.from, m_endBound,
                                                        request.pageSize, request.includeWeekends, request.side);
    if (m_requestId.isEmpty()) {
        closeFile(false);
        if (error)
            *error = tr("The market data refused the request for %1.").arg(request.symbol);
        return false;
    }
    return true;
}

bool HistoricalQuotesDownload::closeFile(bool keep)
{
    if (!m_open)
        return true;
    m_open = false;
    bool ok = true;
    m_closeError.clear();
    if (!m_file) {
        if (keep) {
            const FileWriteResult written = FileWriter::write(m_filePath, m_content);
            ok = written.ok;
            m_closeError = written.reason;
        }
        m_kept = keep && ok;
        m_content.clear();
        m_content.squeeze();
    } else {
        m_file->close();
        m_kept = true;
    }
    m_file.reset();
    return ok;
}

void HistoricalQuotesDownload::cancelRequest()
{
    if (!m_requestId.isEmpty() && m_mediator)
        m_mediator->cancelRequest(m_requestId);
    m_requestId.clear();
}

void HistoricalQuotesDownload::stop()
{
    cancelRequest();
    // What was fetched so far is kept; a write of it that fails is said.
    if (!closeFile(m_written > 0))
        emit failed(tr("Cannot write %1: %2").arg(m_filePath, m_closeError));
}

void HistoricalQuotesDownload::fail(const QString &error)
{
    cancelRequest();
    // Only a finished download replaces a file; with none there, the pages written stay.
    closeFile(m_written > 0 && !m_hadFile);
    emit failed(error);
}

void HistoricalQuotesDownload::end()
{
    cancelRequest();
    if (!closeFile(m_written > 0)) {
        emit failed(tr("Cannot write %1: %2").arg(m_filePath, m_closeError));
        return;
    }
    emit finished();
}

bool HistoricalQuotesDownload::writePage(const TACandles &page, bool repeatsEdge, int *written)
{
    *written = 0;
    // What the previous pages left at their edge; each repeat found takes one out. The next
    // page of the market data's own paging holds no repeat, so its ticks of that millisecond
    // are all new.
    QVector<TACandle> repeats = repeatsEdge || !m_format->isTick() ? m_edge : QVector<TACandle>();
    const bool afterAPage = !m_edge.isEmpty();
    const double edgeTime = afterAPage ? m_edge.constFirst().timestamp : 0;
    // The range's end, or the edge of the pages before.
    const double bound = double(m_endBound.toMSecsSinceEpoch());
    // A page is written in one counted write: a text stream does not see a write that falls
    // short on a full disk.
    QByteArray text;
    for (int i = page.size() - 1; i >= 0; --i) {
        const TACandle sample = page.at(i);
        // Newer than the bound: after the range, or a time the pages before covered.
        if (sample.timestamp > bound)
            continue;
        if (afterAPage && sample.timestamp == edgeTime) {
            // A bar of that time is the same bar; a tick only when it is the same tick.
            const int at = m_format->isTick() ? repeats.indexOf(sample) : (repeats.isEmpty() ? -1 : 0);
            if (at >= 0) {
                repeats.remove(at);
                continue;
            }
        }
        text += m_format->line(sample).toUtf8();
        if (m_edge.isEmpty() || sample.timestamp < m_edge.constFirst().timestamp)
            m_edge = {sample};
        else if (sample.timestamp == m_edge.constFirst().timestamp)
            m_edge.append(sample);
        ++*written;
    }
    if (!m_file) {
        m_content += text;
        return true;
    }
    return m_file->write(text) == text.size() && m_file->flush() && m_file->error() == QFileDevice::NoError;
}

void HistoricalQuotesDownload::requestFinished(QString requestId, QSharedPointer<TACandles> samples,
                                               QString nextRequestId, double, double)
{
    if (requestId.isEmpty() || requestId != m_requestId)
        return;
    // This request is answered; what follows is a new one, or the next page of it.
    m_requestId.clear();
    // A request of our own starts its answer at the end bound again; the market data's next
    // page goes on from where this one stopped.
    const bool repeatsEdge = !m_followingPages;
    if (!samples || samples->isEmpty()) {
        if (nextRequestId.isEmpty()) {
            end();
        } else {
            m_requestId = nextRequestId;
            m_followingPages = true;
        }
        return;
    }
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(qint64(samples->timestamp.first()), Qt::LocalTime);
    // The range's end is in it: before anything is written, samples at the end bound are new.
    // Later, ticks of the edge's millisecond that the pages before did not hold may still come.
    const bool newAtTheBound = m_written == 0 || (!repeatsEdge && m_format->isTick());
    if (first > m_endBound || (first == m_endBound && !newAtTheBound)) {
        if (m_mediator && !nextRequestId.isEmpty())
            m_mediator->cancelRequest(nextRequestId);
        end();
        return;
    }
    int written = 0;
    if (!writePage(*samples, repeatsEdge, &written)) {
        const QString error = tr("Cannot write %1: %2").arg(m_filePath, m_file->errorString());
        if (m_mediator && !nextRequestId.isEmpty())
            m_mediator->cancelRequest(nextRequestId);
        fail(error);
        return;
    }
    m_written += written;
    emit pageWritten(first, QDateTime::fromMSecsSinceEpoch(qint64(samples->timestamp.last()), Qt::LocalTime),
                     written);
    m_endBound = first;
    // Older ticks of the start's millisecond may still come on the market data's next page.
    // However few samples a page holds, the pages go on until the start: a page of our own
    // that brings nothing older than the bound has ended the download above.
    const bool more = m_request.from < m_endBound
                      || (m_format->isTick() && m_request.from == m_endBound && !nextRequestId.isEmpty());
    if (more) {
        m_followingPages = !nextRequestId.isEmpty();
        if (nextRequestId.isEmpty()) {
            m_requestId = m_mediator ? m_mediator->requestDefaultFeedHistory(
                                           m_request.symbol, m_request.interval, m_request.from, m_endBound,
                                           m_request.pageSize, m_request.includeWeekends, m_request.side)
                                     : QString();
            if (m_requestId.isEmpty())
                fail(tr("The market data refused the request for %1.").arg(m_request.symbol));
        } else {
            m_requestId = nextRequestId;
        }
        return;
    }
    if (m_mediator && !nextRequestId.isEmpty())
        m_mediator->cancelRequest(nextRequestId);
    end();
}

void HistoricalQuotesDownload::requestFailed(QString requestId, QString error)
{
    if (requestId.isEmpty() || requestId != m_requestId)
        return;
    m_requestId.clear();
    // Nothing older than what was written: the range is done.
    if (m_written > 0 && hvdata::IPriceHistoryMediator::isNoDataError(error)) {
        end();
        return;
    }
    fail(error);
}
