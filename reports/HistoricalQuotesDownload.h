#pragma once

#include "marketdata/QuotationSide.h"
#include "marketdata/TACandles.h"
#include "reports/QuoteExportFormat.h"

#include <QDateTime>
#include <QFileDevice>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QVector>

#include <memory>

namespace hvdata {
class IPriceHistoryMediator;
}

// Downloads the price history of one instrument and interval between two times into a file,
// page by page backwards from the last time to the first, newest sample first. The market
// data's next pages hold every sample once; a new request of the download's own ends at the
// oldest sample written, and that repeat is written once (for ticks only its exact repeat:
// ticks of one millisecond are all kept). When the broker has no more data after some was
// written, the download is complete. A write error stops the download and says
// so; the request still running is cancelled when the download stops, fails or is destroyed.
// The samples go to a new file beside the chosen one, which takes the chosen name when the
// download ends or is stopped with samples written; a failure or nothing to write leaves a
// file of that name as it was (with no such file, a failure keeps what was written).
class HistoricalQuotesDownload : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString symbol;
        QString interval;
        QDateTime from;
        QDateTime to;
        int pageSize = 300;
        bool includeWeekends = false;
        QuotationSide side = BidSide;
        int format = QuoteExportFormat::Vantorel;
        Qt::TimeSpec timeSpec = Qt::LocalTime;
        bool milliseconds = false;
        int digits = -1;     // the instrument's price decimals; -1 unknown
    };

    explicit HistoricalQuotesDownload(hvdata::IPriceHistoryMediator *mediator, QObject *parent = nullptr);
    ~HistoricalQuotesDownload() override;

    // Starts a new file (an existing one is replaced once the download has samples and ends)
    // and asks for the first page. False with a text when the file cannot be written or the
    // mediator takes no request; the chosen file is then as it was.
    bool start(const Request &request, const QString &filePath, QString *error);
    // Cancels the page request and keeps what was written; failed() when it cannot be kept.
    void stop();
    bool isRunning() const { return !m_requestId.isEmpty(); }
    qint64 samplesWritten() const { return m_written; }
    QString filePath() const { return m_filePath; }
    // The chosen name held a file when the download started.
    bool hadFile() const { return m_hadFile; }
    // What was written is in the chosen file (false while running, and when a file there
    // was left as it was).
    bool fileKept() const { return m_kept; }

signals:
    // A page went to the file: the time of its first and last sample, and how many were new.
    void pageWritten(QDateTime first, QDateTime last, int samples);
    void finished();
    void failed(QString error);

public slots:
    void requestFinished(QString requestId, QSharedPointer<TACandles> samples, QString nextRequestId,
                         double lastBarTime, double lastBarVolume);
    void requestFailed(QString requestId, QString error);

private:
    // Ends the writing: the new file takes the chosen name when keep is true, else it goes.
    // False when it could not take the name (the reason in m_closeError).
    bool closeFile(bool keep);
    void cancelRequest();
    void fail(const QString &error);
    void end();
    bool writePage(const TACandles &page, bool repeatsEdge, int *written);

    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    Request m_request;
    std::unique_ptr<QuoteExportFormat> m_format;
    QString m_filePath;
    std::unique_ptr<QFileDevice> m_file; // a device or a pipe, written as the pages come
    QByteArray m_content;                // a file's text, put in place whole by the writer at the end
    bool m_open = false;
    QString m_closeError;
    bool m_hadFile = false;
    bool m_kept = false;
    QString m_requestId;
    QDateTime m_endBound;
    // The samples written at the oldest time written so far: the edge the next page repeats.
    QVector<TACandle> m_edge;
    bool m_followingPages = false; // the awaited id is the market data's next page
    qint64 m_written = 0;
};
