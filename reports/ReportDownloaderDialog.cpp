/*
 * Collects account, period, language, format and report type, and turns them into an address that
 * the broker session supplies. The constructor fills the choices; nothing is requested until the
 * download button runs downloadsReport(). That slot reads the widgets afresh on each click and
 * reports the outcome in label_8.
 */
#include "reports/ReportDownloaderDialog.h"
#include "ui_ReportDownloaderDialog.h"

#include "reports/ReportPeriod.h"
#include "reports/SessionAccountChooser.h"
#include "session/QBrokerConnect.h"

#include <QDesktopServices>
#include <QPushButton>

ReportDownloaderDialog::ReportDownloaderDialog(QBrokerConnect *session, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::ReportDownloaderDialog)
    , m_session(session)
    , m_reports{QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT"),
                QStringLiteral("REPORT_NAME_CUSTOMER_ACCOUNT_STATEMENT_PAMM")}
    , m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    ui->setupUi(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    ui->dateFrom->setDate(QDate::currentDate().addDays(-1));
    ui->dateTo->setDate(QDate::currentDate());

    ReportPeriod::fillPresets(ui->dateRange);
    ui->report->addItems(m_reports);
    const QList<QPair<QString, QString>> languages = {
        {tr("English"), QStringLiteral("en")},
        {tr("Japanese"), QStringLiteral("ja")},
        {tr("French"), QStringLiteral("fr")},
        {tr("Spanish"), QStringLiteral("es")},
        {tr("Chinese Traditional"), QStringLiteral("ch_TW")},
        {tr("Chinese Simplified"), QStringLiteral("ch_CN")},
        {tr("Russian"), QStringLiteral("ru")}};
    // The translated label is only for display; the code stored as item data is what goes into the
    // request. The file formats below work the same way.
    for (const auto &l : languages)
        ui->language->addItem(l.first, l.second);
    ui->fileFormat->addItem(tr("Web Page, HTML Document"), QStringLiteral("HTML"));
    ui->fileFormat->addItem(tr("XML Document"), QStringLiteral("XML"));
    ui->fileFormat->addItem(tr("PDF Document"), QStringLiteral("PDF"));
    ui->fileFormat->addItem(tr("Excel Spreadsheet "), QStringLiteral("XLS"));

    m_download = new QPushButton(tr("Download Now"), this);
    m_download->setObjectName(QStringLiteral("downloadNow"));
    connect(m_download, &QPushButton::clicked, this, &ReportDownloaderDialog::downloadsReport);
    // The action role neither accepts nor rejects the dialog, so it stays open to show the result.
    ui->buttonBox->addButton(m_download, QDialogButtonBox::ActionRole);

    // Custom dates and presets exclude each other; downloadsReport() consults the same check box
    // to choose between them.
    connect(ui->customDate, &QGroupBox::toggled, ui->dateRange, &QWidget::setDisabled);
    // Has to follow the creation of m_download, which is passed in the list.
    new SessionAccountChooser(session, ui->accountId, {m_download}, this);
}

ReportDownloaderDialog::~ReportDownloaderDialog()
{
    delete ui;
}

void ReportDownloaderDialog::downloadsReport()
{
    // The QPointer turns null if the session is deleted while the dialog is still open.
    if (!m_session || !m_session->isConnected())
        return;
    // A preset's item data is a number of days, combined with the UTC time of the click rather
    // than that of opening the dialog.
    const ReportPeriod period =
        ui->customDate->isChecked()
            ? ReportPeriod::days(ui->dateFrom->date(), ui->dateTo->date())
            : ReportPeriod::lastDays(ui->dateRange->currentData().toInt(), QDateTime::currentDateTimeUtc());
    const QString account = ui->accountId->currentText();
    const QString url = m_session->reportUrl(account, period.start, period.end, ui->language->currentData().toString(),
                                             ui->fileFormat->currentData().toString(), ui->report->currentText());
    if (url.isEmpty()) {
        ui->label_8->setText(tr("The broker gave no address for this report of account %1.").arg(account));
        return;
    }
    ui->label_8->setText(tr("Your report will be downloaded to your Web browser."));
    // Strict mode makes a malformed address an invalid QUrl instead of a corrected guess. If the
    // opener returns false, this text replaces the announcement just set.
    if (!m_opener(QUrl(url, QUrl::StrictMode)))
        ui->label_8->setText(tr("No web browser could open the report."));
}
