#pragma once

#include <QDialog>

#include <functional>

class CrashReportSender;
class QNetworkAccessManager;
class QAbstractButton;

namespace Ui {
class CrashReporterDialog;
}

// The crash-report mode's only window: says the program closed unexpectedly and, when the
// user ticks the box, sends the dump on Close. Closing it, or the end of the upload, ends
// the program; a failed upload is reported first and the dump kept.
class CrashReporterDialog : public QDialog
{
    Q_OBJECT
public:
    // The report is sent through network (not owned): the application's, with the user's proxy.
    CrashReporterDialog(const QString &product, const QString &version, const QString &guid, const QString &dumpPath,
                        QNetworkAccessManager *network, QWidget *parent = nullptr);
    ~CrashReporterDialog() override;

    CrashReportSender *reportSender() const { return m_sender; }
    // Ends the crash-report mode; QCoreApplication::quit unless replaced.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

public slots:
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void onButtonClicked(QAbstractButton *button);
    void uploadProgressed(qint64 bytesSent, qint64 bytesTotal);

private:
    void uploadFinished();

    Ui::CrashReporterDialog *ui;
    CrashReportSender *m_sender;
    std::function<void()> m_quit;
};
