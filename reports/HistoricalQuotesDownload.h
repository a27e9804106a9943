#pragma once

#include "marketdata/QuotationSide.h"
#include "marketdata/TACandles.h"
#include "reports/QuoteExportFormat.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTextStream>

#include <memory>

namespace hvdata {
class IPriceHistoryMediator;
}

// Downloads the price history of one instrument and interval between two times into a file,
// page by page backwards from the last time to the first, newest sample first. A sample two
// pages share is written once. A write error stops the download and says so; the request
// still running is cancelled when the download stops, fails or is destroyed.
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

    // Starts a new file (an existing one is replaced) and asks for the first page. False with
    // a text when the file cannot be written or the mediator takes no request.
    bool start(const Request &request, const QString &filePath, QString *error);
    // Cancels the page request and keeps what was written.
    void stop();
    bool isRunning() const { return !m_requestId.isEmpty(); }
    qint64 samplesWritten() const { return m_written; }
    QString filePath() const { return m_file.fileName(); }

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
    void end();
    bool writePage(const TACandles &page, int *written);

    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    Request m_request;
    std::unique_ptr<QuoteExportFormat> m_format;
    QFile m_file;
    QTextStream m_stream;
    QString m_requestId;
    QDateTime m_endBound;
    double m_oldestWritten = 0;
    bool m_anyWritten = false;
    qint64 m_written = 0;
};
