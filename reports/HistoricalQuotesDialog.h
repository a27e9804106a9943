#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class HistoricalQuotesDownload;
class QBrokerConnect;
class QPushButton;

namespace hvdata {
class IPriceHistoryMediator;
}

namespace Ui {
class HistoricalQuotesDialog;
}

// Downloads the price history of an instrument and interval between two times into a file for
// another trading program (three formats), page by page, with progress and a stop button.
class HistoricalQuotesDialog : public QDialog
{
    Q_OBJECT

public:
    // `mediator` answers the history requests; `downloadsFolder` is where the save dialog starts.
    HistoricalQuotesDialog(QBrokerConnect *session, hvdata::IPriceHistoryMediator *mediator,
                           const QString &downloadsFolder, QWidget *parent = nullptr);
    ~HistoricalQuotesDialog() override;

    // Asks for the file to write (suggested path, filter); the save dialog by default. An empty
    // answer cancels.
    using FileChooser = std::function<QString(QWidget *parent, const QString &suggestedPath, const QString &filter)>;
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    HistoricalQuotesDownload *downloader() const { return m_download; }
    QPushButton *downloadButton() const { return m_downloadButton; }
    QPushButton *stopButton() const { return m_stopButton; }

public slots:
    void tablesLoaded();
    void download();
    void stopDownload();

signals:
    void downloadFinished();

private slots:
    void slotDownloadFinished();
    void pageWritten(const QDateTime &first, const QDateTime &last, int samples);
    void downloadFailed(const QString &error);

private:
    void setIdle(bool idle);
    // What the download wrote, and where.
    QString writtenText() const;
    // What is on disk when nothing of the download was kept.
    QString nothingWrittenText() const;
    int instrumentDigits(const QString &symbol) const;

    Ui::HistoricalQuotesDialog *ui;
    QPointer<QBrokerConnect> m_session;
    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    HistoricalQuotesDownload *m_download = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QString m_lastFolder;
    int m_pageSize = 300;
    FileChooser m_chooseFile;
};
