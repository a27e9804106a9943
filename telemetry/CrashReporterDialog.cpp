/*
 * Asks the user about the crash report and drives a CrashReportSender. Showing the dialog enables
 * the check box only if the report can be sent; Close then either quits or starts the upload. The
 * sender's signals move the progress bar and lead to uploadFinished(), which quits on success or
 * shows the error and waits for another Close.
 */
#include "telemetry/CrashReporterDialog.h"

#include "telemetry/CrashReportSender.h"

#include "ui_CrashReporterDialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <limits>

CrashReporterDialog::CrashReporterDialog(const QString &product, const QString &version, const QString &guid,
                                         const QString &dumpPath, QNetworkAccessManager *network, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::CrashReporterDialog)
    , m_sender(new CrashReportSender(product, version, guid, dumpPath, network, this))
    , m_quit([] { QCoreApplication::quit(); })
{
    ui->setupUi(this);
    ui->progressBar->hide();
    ui->progressBar->setValue(0);
    ui->message->hide();
    ui->logo->setPixmap(QPixmap(QStringLiteral(":/icons/vantorel.png")).scaledToWidth(64, Qt::SmoothTransformation));

    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, &CrashReporterDialog::onButtonClicked);
    connect(m_sender, &CrashReportSender::uploadProgress, this, &CrashReporterDialog::uploadProgressed);
}

CrashReporterDialog::~CrashReporterDialog()
{
    delete ui;
}

void CrashReporterDialog::showEvent(QShowEvent *event)
{
    // Nothing is sent unless the user asks for it, and only a dump of this program can be.
    if (!m_sender->isStarted()) {
        // Checked at each show rather than in the constructor, because the sender's folder and
        // endpoint can still be changed through reportSender().
        const QString problem = m_sender->problem();
        ui->reportBug->setEnabled(problem.isEmpty());
        ui->message->setText(problem);
        ui->message->setVisible(!problem.isEmpty());
    }
    QDialog::showEvent(event);
}

// Neither this nor reject() calls QDialog's version: the dialog does not hide itself, and m_quit
// alone decides what ends.
void CrashReporterDialog::accept()
{
    m_quit();
}

// Escape and the window's close button arrive here as well, through QDialog.
void CrashReporterDialog::reject()
{
    m_quit();
}

void CrashReporterDialog::onButtonClicked(QAbstractButton *button)
{
    if (ui->buttonBox->standardButton(button) != QDialogButtonBox::Close)
        return;
    // After a failed upload Close only ends the program.
    const bool send = !m_sender->isStarted() && ui->reportBug->isChecked() && m_sender->isComplete();
    if (!send) {
        reject();
        return;
    }
    ui->progressBar->show();
    ui->reportBug->setEnabled(false);
    ui->buttonBox->setEnabled(false);
    // Connected before the upload starts, since a refused report emits finished() from within
    // upload().
    connect(m_sender, &CrashReportSender::finished, this, &CrashReporterDialog::uploadFinished, Qt::UniqueConnection);
    // Runs from the event loop, after this slot has returned.
    QTimer::singleShot(0, m_sender, &CrashReportSender::upload);
}

void CrashReporterDialog::uploadProgressed(qint64 bytesSent, qint64 bytesTotal)
{
    // The network layer ends with 0 of 0, which would turn the bar into a busy indicator.
    if (bytesTotal <= 0)
        return;
    // The bar counts in int: a total of 3221225472 bytes would overflow and is capped at
    // 2147483647.
    ui->progressBar->setMaximum(int(qMin<qint64>(bytesTotal, std::numeric_limits<int>::max())));
    ui->progressBar->setValue(int(qMin<qint64>(bytesSent, std::numeric_limits<int>::max())));
}

void CrashReporterDialog::uploadFinished()
{
    if (m_sender->succeeded()) {
        reject();
        return;
    }
    ui->progressBar->hide();
    ui->message->setText(tr("The crash report could not be sent: %1\nIt is kept in %2.")
                             .arg(m_sender->errorString(), QDir::toNativeSeparators(m_sender->dumpFolder())));
    ui->message->show();
    // The next Close finds the sender started, skips sending and quits.
    ui->buttonBox->setEnabled(true);
}
