#pragma once

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <functional>

class QBrokerConnect;
class QPushButton;
class SessionAccountChooser;

namespace Ui {
class ReportDownloaderDialog;
}

// Asks the broker session for the address of an account statement in one of the broker's
// formats, languages and periods, and has the web browser open it.
class ReportDownloaderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ReportDownloaderDialog(QBrokerConnect *session, QWidget *parent = nullptr);
    ~ReportDownloaderDialog() override;

    // What opens the address; the desktop's web browser by default.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }
    QPushButton *downloadButton() const { return m_download; }

private slots:
    void downloadsReport();

private:
    Ui::ReportDownloaderDialog *ui;
    QPointer<QBrokerConnect> m_session;
    QPushButton *m_download = nullptr;
    QStringList m_reports;
    std::function<bool(const QUrl &)> m_opener;
};
