/*
 * Collects an instrument, interval, time range, bid or ask side and file format, and hands them to
 * a download object that answers through signals. The download button is enabled once the
 * session's tables are loaded. download() builds the request, asks for a file, starts and sizes
 * the progress bar; each page then moves the bar, and the end, a failure or a stop switches the
 * buttons back. The closing texts are built from the sample count and file state of the download
 * object, which the next start resets.
 */
#include "reports/HistoricalQuotesDialog.h"
#include "ui_HistoricalQuotesDialog.h"

#include "marketdata/HistoricalOffer.h"
#include "marketdata/IPriceHistoryMediator.h"
#include "reports/HistoricalQuotesDownload.h"
#include "reports/QuoteExportFormat.h"
#include "session/QBrokerConnect.h"
#include "tables/AccountTableProxyModel.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/SymbolLineEdit.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include <limits>

namespace {

// The broker's and the system's texts end without a full stop; the note after them is a
// sentence of its own.
QString asSentence(const QString &text)
{
    // An empty text stays empty; "Disk full" becomes "Disk full.", and a text that already ends a
    // sentence is left alone.
    if (text.isEmpty() || text.endsWith(QLatin1Char('.')) || text.endsWith(QLatin1Char('!'))
        || text.endsWith(QLatin1Char('?')))
        return text;
    return text + QLatin1Char('.');
}

} // namespace

HistoricalQuotesDialog::HistoricalQuotesDialog(QBrokerConnect *session, hvdata::IPriceHistoryMediator *mediator,
                                               const QString &downloadsFolder, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::HistoricalQuotesDialog)
    , m_session(session)
    , m_mediator(mediator)
    , m_lastFolder(downloadsFolder)
    , m_chooseFile([](QWidget *parent, const QString &path, const QString &filter) {
        // Passed in as the preselected filter, so the dialog opens on the chosen format.
        QString selected = filter;
        return QFileDialog::getSaveFileName(parent, HistoricalQuotesDialog::tr("Export Feed"), path, filter, &selected);
    })
{
    ui->setupUi(this);
    // The ids are the side values themselves, so download() can compare checkedId() with them.
    ui->offerSide->setId(ui->bid, BidSide);
    ui->offerSide->setId(ui->ask, AskSide);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_downloadButton = new QPushButton(tr("Download Now"), this);
    m_downloadButton->setObjectName(QStringLiteral("downloadNow"));
    m_stopButton = new QPushButton(tr("Stop Download"), this);
    m_stopButton->setObjectName(QStringLiteral("stopDownload"));
    // Both stay off until tablesLoaded() finds the interval list ready to fill.
    m_downloadButton->setEnabled(false);
    m_stopButton->setEnabled(false);
    // Buttons of the action role neither accept nor reject, so the dialog stays open during a
    // download.
    ui->buttonBox->addButton(m_downloadButton, QDialogButtonBox::ActionRole);
    ui->buttonBox->addButton(m_stopButton, QDialogButtonBox::ActionRole);
    connect(m_downloadButton, &QPushButton::clicked, this, &HistoricalQuotesDialog::download);
    connect(m_stopButton, &QPushButton::clicked, this, &HistoricalQuotesDialog::stopDownload);

    const QDate today = QDate::currentDate();
    ui->startDate->setDate(today.addDays(-1));
    ui->endDate->setDate(today);
    ui->startDate->setMaximumDate(today);
    ui->endDate->setMaximumDate(today);
    // With midnight at both ends, the default range is the whole of yesterday.
    ui->startTime->setTime(QTime(0, 0));
    ui->endTime->setTime(QTime(0, 0));

    ui->timeSpec->addItem(tr("Local Time"), int(Qt::LocalTime));
    ui->timeSpec->addItem(tr("UTC"), int(Qt::UTC));
    ui->fileFormat->addItem(tr("CSV Document (Vantorel)"), int(QuoteExportFormat::Vantorel));
    ui->fileFormat->addItem(tr("CSV Document (MetaTrader 4)"), int(QuoteExportFormat::MetaTrader4));
    ui->fileFormat->addItem(tr("Plain Text Document (NinjaTrader 7)"), int(QuoteExportFormat::NinjaTrader7));

    m_download = new HistoricalQuotesDownload(mediator, this);
    connect(m_download, &HistoricalQuotesDownload::pageWritten, this, &HistoricalQuotesDialog::pageWritten);
    connect(m_download, &HistoricalQuotesDownload::finished, this, &HistoricalQuotesDialog::downloadFinished);
    connect(m_download, &HistoricalQuotesDownload::failed, this, &HistoricalQuotesDialog::downloadFailed);
    // The download's end passes through the dialog's own signal. This slot is connected first, so
    // the texts and buttons are up to date before directly connected outside listeners run.
    connect(this, &HistoricalQuotesDialog::downloadFinished, this, &HistoricalQuotesDialog::slotDownloadFinished);

    if (session) {
        ui->accountId->setModel(session->accountTableModel());
        ui->accountId->setModelColumn(0);
        ui->symbol->setSession(session, session->offerTableModel());
        // The tables may have been loaded before the dialog was made; the signal alone would then
        // leave the intervals empty.
        if (session->areTablesLoaded())
            tablesLoaded();
        connect(session, &QBrokerConnect::tablesLoaded, this, &HistoricalQuotesDialog::tablesLoaded);
    }
}

HistoricalQuotesDialog::~HistoricalQuotesDialog()
{
    delete ui;
}

void HistoricalQuotesDialog::tablesLoaded()
{
    if (!m_session)
        return;
    if (ui->accountId->currentText().isEmpty() && ui->accountId->count() > 0)
        ui->accountId->setCurrentIndex(0);
    // Refilled at every load: another login may offer other timeframes.
    const QString current = ui->interval->currentText();
    // Clearing loses the selection, so it is found again by its text below; if the new list lacks
    // it, the first interval stays selected.
    ui->interval->clear();
    if (HistoricalOffer *offer = m_session->historicalOffer())
        ui->interval->addItems(offer->timeframeIds());
    const int keep = ui->interval->findText(current);
    if (keep >= 0)
        ui->interval->setCurrentIndex(keep);
    // A load in the middle of a download must not enable a second start.
    if (!m_download->isRunning())
        m_downloadButton->setEnabled(true);
}

void HistoricalQuotesDialog::setIdle(bool idle)
{
    m_downloadButton->setEnabled(idle);
    m_stopButton->setEnabled(!idle);
}

int HistoricalQuotesDialog::instrumentDigits(const QString &symbol) const
{
    if (!m_mediator)
        return -1;
    const auto infos = m_mediator->symbolInfos({symbol});
    for (const auto &info : infos)
        if (info.symbol == symbol)
            return QuoteExportFormat::digitsOfTickSize(info.tickSize);
    // -1 stands for unknown decimals in the request, both without a mediator and when no info
    // matches the symbol exactly.
    return -1;
}

void HistoricalQuotesDialog::download()
{
    const QString symbol = ui->symbol->text().trimmed();
    if (!m_session || !m_session->isConnected() || symbol.isEmpty())
        return;
    HistoricalQuotesDownload::Request request;
    request.symbol = symbol;
    request.interval = ui->interval->currentText();
    request.format = ui->fileFormat->currentData().toInt();
    request.timeSpec = Qt::TimeSpec(ui->timeSpec->currentData().toInt());
    // With no button checked the id is -1, which falls to the bid side.
    request.side = QuotationSide(ui->offerSide->checkedId() == AskSide ? AskSide : BidSide);
    // Both ends are read in the chosen time zone, the same one the file's times are given in.
    request.from = QDateTime(ui->startDate->date(), ui->startTime->time(), request.timeSpec);
    request.to = QDateTime(ui->endDate->date(), ui->endTime->time(), request.timeSpec);
    request.includeWeekends = ui->includeWeekends->isChecked();
    request.milliseconds = ui->exportMilliseconds->isChecked();
    request.digits = instrumentDigits(symbol);

    const QString name = QuoteExportFormat::suggestedFileName(request.format, symbol, request.interval, request.side,
                                                              request.from, request.to);
    const QString filter = QuoteExportFormat::fileFilter(request.format);
    // An empty answer leaves before anything is changed, so the folder and page size stay too.
    const QString path = m_chooseFile(this, QStringLiteral("%1/%2").arg(m_lastFolder, name), filter);
    if (path.isEmpty())
        return;
    m_lastFolder = QFileInfo(path).absolutePath();

    // Without a positive depth the page size of the download before is used again, 300 at first.
    const int depth = m_session->timeframeDepth(request.interval);
    if (depth > 0)
        m_pageSize = depth;
    request.pageSize = m_pageSize;

    QString error;
    if (!m_download->start(request, path, &error)) {
        // start() sets the path and the had-a-file flag before it can fail, so
        // nothingWrittenText() already speaks of this file.
        ui->progressMessage->setText((asSentence(error) + QLatin1Char(' ') + nothingWrittenText()).toHtmlEscaped());
        setIdle(true);
        return;
    }
    setIdle(false);

    // The expected number of samples, for the progress bar.
    const qint64 seconds = request.from.secsTo(request.to);
    // One day at 60 minutes gives 86400 / 60 / 60 = 24 samples. An interval without minutes is
    // estimated at one sample a second, here 86400.
    const int minutes = m_session->historicalOffer() ? m_session->historicalOffer()->timeframeMinutes(request.interval) : 0;
    const qint64 expected = minutes > 0 ? seconds / 60 / minutes : seconds;
    ui->progressBar->setValue(0);
    // At least 1, since a range of 0 to 0 makes the bar a busy indicator; a reversed range, with
    // its negative seconds, also ends up here as 1.
    ui->progressBar->setMaximum(int(qBound<qint64>(1, expected, std::numeric_limits<int>::max())));
}

void HistoricalQuotesDialog::stopDownload()
{
    // stop() keeps the samples so far and sends no finished(), so the buttons are switched back
    // here.
    m_download->stop();
    setIdle(true);
}

void HistoricalQuotesDialog::pageWritten(const QDateTime &first, const QDateTime &last, int samples)
{
    ui->progressMessage->setText(tr("Received %1 to %2")
                                     .arg(locale().toString(first, QLocale::LongFormat),
                                          locale().toString(last, QLocale::LongFormat))
                                     .toHtmlEscaped());
    // Added in 64 bits and capped, as more samples than estimated may come: 20 of 24 plus a page
    // of 10 shows 24.
    ui->progressBar->setValue(int(qMin<qint64>(ui->progressBar->maximum(), qint64(ui->progressBar->value()) + samples)));
}

QString HistoricalQuotesDialog::writtenText() const
{
    const qint64 n = m_download->samplesWritten();
    const QString file = QDir::toNativeSeparators(m_download->filePath());
    return n == 1 ? tr("1 sample written to %1.").arg(file) : tr("%1 samples written to %2.").arg(n).arg(file);
}

QString HistoricalQuotesDialog::nothingWrittenText() const
{
    // Whether the name held a file was noted at the start, so this holds however the download
    // went.
    return m_download->hadFile()
               ? tr("Nothing was written; %1 is as it was.").arg(QDir::toNativeSeparators(m_download->filePath()))
               : tr("Nothing was written.");
}

void HistoricalQuotesDialog::downloadFailed(const QString &error)
{
    QString text;
    // The order matters. Samples in a kept file are reported along with the error; a no-data error
    // with no samples is just an empty range. Otherwise nothing stayed on disk, as when pages had
    // come but a file of that name already existed and was left alone.
    if (m_download->fileKept() && m_download->samplesWritten() > 0)
        text = asSentence(error) + QLatin1Char(' ') + writtenText();
    else if (m_download->samplesWritten() == 0 && hvdata::IPriceHistoryMediator::isNoDataError(error))
        text = tr("The range holds no data; nothing was written.");
    else
        text = asSentence(error) + QLatin1Char(' ') + nothingWrittenText();
    ui->progressMessage->setText(text.toHtmlEscaped());
    setIdle(true);
}

void HistoricalQuotesDialog::slotDownloadFinished()
{
    // The maximum was an estimate, and gaps in the data can leave the bar short of it.
    ui->progressBar->setValue(ui->progressBar->maximum());
    // A download also finishes normally when the answer held no samples, and then no file was
    // written.
    ui->progressMessage->setText((m_download->samplesWritten() > 0 ? writtenText()
                                                                   : tr("The range holds no data; nothing was written."))
                                     .toHtmlEscaped());
    setIdle(true);
}
