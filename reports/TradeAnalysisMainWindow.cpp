/*
 * Runs the statement review window around one QFCReport, whose models feed the five tables and
 * whose closed and open trades feed the chosen plot. Downloading or importing only hands the
 * report an address or a file; tablesLoaded signals then make the tables resize their columns and
 * the plot calculate. The combo boxes switch the page, the chart, its grouping and its value type,
 * and a chart change destroys the old plot and builds another. Exporting runs from the context
 * menu through a file dialog to renderPlotToFile, which renders into memory and leaves the writing
 * to FileWriter.
 */
#include "reports/TradeAnalysisMainWindow.h"

#include "ui_TradeAnalysisMainWindow.h"

#include "reports/AccountActivityModel.h"
#include "reports/AccountActivityPlot.h"
#include "reports/AccountSummaryModel.h"
#include "reports/BalanceChangePlot.h"
#include "reports/ClosedTradeModel.h"
#include "reports/CumulativeProfitPlot.h"
#include "reports/DurationProfitPlot.h"
#include "reports/OpenPositionModel.h"
#include "reports/OutstandingOrderModel.h"
#include "reports/QFCReport.h"
#include "reports/ReportItemDelegate.h"
#include "reports/ReportAnalyticDownloader.h"
#include "reports/ReportPeriod.h"
#include "reports/SessionAccountChooser.h"
#include "reports/SymbolPopularityPlot.h"
#include "reports/TradesClosedPlot.h"
#include "reports/WinnersLosersPlot.h"
#include "session/QBrokerConnect.h"
#include "shell/AutoAltKeyAccelerator.h"
#include "shell/FileWriter.h"

#include <qwt_plot_renderer.h>

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageWriter>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTimer>

// The order matters: the report and the layout of plotParent must exist before changeChart(0) uses
// them, and the combo boxes are filled before they are connected, so filling them calls no slot.
TradeAnalysisMainWindow::TradeAnalysisMainWindow(QBrokerConnect *session, QNetworkAccessManager *network,
                                                 const QString &downloadsFolder, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::TradeAnalysisMainWindow)
    , m_session(session)
    , m_downloadsFolder(downloadsFolder)
{
    ui->setupUi(this);
    ui->stackedWidget->setCurrentIndex(0);
    ui->tabWidget->setCurrentWidget(ui->tab_7);
    connect(ui->actionClose, &QAction::triggered, this, &QWidget::close);

    m_report = new QFCReport(this);
    m_report->downloader()->setNetworkAccessManager(network);
    connect(m_report, &QFCReport::statusUpdate, ui->statusUpdate, &QLabel::setText);

    // The views only display these models; the report hands them out and stays their source for
    // the life of the window.
    const QList<QPair<QTableView *, ReportTableModel *>> views = {
        {ui->openTrades, m_report->openPositionModel()},     {ui->openOrders, m_report->outstandingOrderModel()},
        {ui->closedTrades, m_report->closedTradeModel()},    {ui->accountActivity, m_report->accountActivityModel()},
        {ui->summary, m_report->accountSummaryModel()}};
    for (const auto &v : views) {
        v.first->setModel(v.second);
        // setItemDelegate() does not take ownership, so the view is made the delegate's parent and
        // deletes it.
        v.first->setItemDelegate(new ReportItemDelegate(v.first));
        // Column widths from the first rows; a statement may have tens of thousands.
        v.first->horizontalHeader()->setResizeContentsPrecision(200);
        // Columns are fitted when a model reports its rows, since there is nothing to measure at
        // this point.
        connect(v.second, &ReportTableModel::tablesLoaded, v.first, &QTableView::resizeColumnsToContents);
    }

    // changeChart adds its plot to this layout, so it has to be there before the first chart is
    // made.
    auto *plotLayout = new QHBoxLayout(ui->plotParent);
    plotLayout->setContentsMargins(0, 0, 0, 0);

    ReportPeriod::fillPresets(ui->dateRange);
    // Finds the entry by its data, which downloadsReport later passes to lastDays as a number of
    // days: the window starts with 90 days selected.
    ui->dateRange->setCurrentIndex(ui->dateRange->findData(90));
    // The position of an item is the page it shows in stackedWidget: 0 for the tables, 1 for the
    // charts. Adding the first item already made it current, before the connection below, so
    // label_3 is set by hand.
    ui->report->addItem(tr("Trading Activity"));
    ui->report->addItem(tr("Charts"));
    ui->label_3->setText(ui->report->currentText());
    connect(ui->report, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        ui->stackedWidget->setCurrentIndex(index);
        ui->label_3->setText(ui->report->itemText(index));
    });
    // The data are the numbers given to ReportPlot::setGrouping. 4, 5 and 6 are QwtDate::Day, Week
    // and Month; 0 means no period, one step for each trade.
    ui->dataInterval->addItem(tr("Trade"), 0);
    ui->dataInterval->addItem(tr("Day"), 4);
    ui->dataInterval->addItem(tr("Week"), 5);
    ui->dataInterval->addItem(tr("Month"), 6);
    // An index, not a data value: the third item, Week. No slot is connected yet, so no plot is
    // told.
    ui->dataInterval->setCurrentIndex(2);
    ui->valueType->addItem(tr("Balance"), 0);
    ui->valueType->addItem(tr("Percent"), 1);
    ui->valueType->addItem(tr("Pips"), 2);

    connect(ui->download, &QPushButton::clicked, this, &TradeAnalysisMainWindow::downloadsReport);
    connect(ui->importBtn, &QPushButton::clicked, this, &TradeAnalysisMainWindow::importReport);
    connect(ui->actionImport, &QAction::triggered, this, &TradeAnalysisMainWindow::importReport);
    connect(ui->recalculate, &QPushButton::clicked, this, &TradeAnalysisMainWindow::recalculate);

    ui->chartComboBox->addItems({tr("Account Activity"), tr("Cumulative Profit"), tr("Balance Change"),
                                 tr("Symbol Popularity"), tr("Duration to Profit"), tr("Trades Closed"),
                                 tr("Winners and Losers")});
    // The first item is already current after addItems, so no change would be signalled and the
    // first chart is made by a direct call. The grouping and value type slots are connected after
    // it, so what that call does to the boxes does not come back here.
    ui->chartComboBox->setCurrentIndex(0);
    changeChart(0);
    connect(ui->chartComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TradeAnalysisMainWindow::changeChart);
    connect(ui->dataInterval, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TradeAnalysisMainWindow::setPlotDataInterval);
    connect(ui->valueType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TradeAnalysisMainWindow::setPlotValueType);

    m_accounts = new SessionAccountChooser(session, ui->accountId, {ui->download}, this);
}

TradeAnalysisMainWindow::~TradeAnalysisMainWindow()
{
    // Frees only the struct of pointers. The widgets it names are children of the window and go
    // with it in the base class destructor.
    delete ui;
}

// Null when changeChart was given an index without a chart: the QPointer clears itself as the old
// plot is deleted.
ReportPlot *TradeAnalysisMainWindow::currentPlot() const
{
    return m_plot;
}

QSize TradeAnalysisMainWindow::sizeHint() const
{
    return QSize(600, 600);
}

void TradeAnalysisMainWindow::downloadsReport()
{
    // m_session is a QPointer, so it reads null once the session object is gone, even while this
    // window stays open.
    if (!m_session || !m_session->isConnected())
        return;
    const ReportPeriod period =
        ReportPeriod::lastDays(ui->dateRange->currentData().toInt(), QDateTime::currentDateTimeUtc());
    const QString url = m_session->reportUrl(ui->accountId->currentText(), period.start, period.end,
                                             QStringLiteral("en"), QString(), QString());
    if (url.isEmpty()) {
        ui->statusUpdate->setText(tr("The broker gave no statement address for account %1.")
                                      .arg(ui->accountId->currentText().toHtmlEscaped()));
        return;
    }
    // Nothing is refreshed here: the tables and the plot follow the tablesLoaded signals.
    m_report->loadUrl(url);
}

// Returns as soon as the dialog is open. A chosen file goes straight to the report, a cancelled
// dialog emits no fileSelected and so changes nothing, and the dialog deletes itself on closing.
void TradeAnalysisMainWindow::importReport()
{
    auto *dialog = new QFileDialog(this, tr("Open Report XML Document"), m_downloadsFolder,
                                   tr("XML Document (*.xml)"));
    dialog->setObjectName(QStringLiteral("importDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(dialog, &QFileDialog::fileSelected, m_report, &QFCReport::loadFile);
    dialog->open();
}

// Replaces the plot by the one at this position of chartComboBox. The cases follow the order of
// the names added in the constructor, so both lists must change together.
void TradeAnalysisMainWindow::changeChart(int index)
{
    // Deleting the old plot also takes it out of the layout and drops its connections to the
    // report. With an index that has no case, such as -1, m_plot is then left null and the plot
    // area empty.
    delete m_plot.data();
    ReportPlot *plot = nullptr;
    switch (index) {
    case 0: plot = new AccountActivityPlot(m_report, ui->plotParent); break;
    case 1: plot = new CumulativeProfitPlot(m_report, ui->plotParent); break;
    case 2: plot = new BalanceChangePlot(m_report, ui->plotParent); break;
    case 3: plot = new SymbolPopularityPlot(m_report, ui->plotParent); break;
    case 4: plot = new DurationProfitPlot(m_report, ui->plotParent); break;
    case 5: plot = new TradesClosedPlot(m_report, ui->plotParent); break;
    case 6: plot = new WinnersLosersPlot(m_report, ui->plotParent); break;
    default: return;
    }
    m_plot = plot;
    plot->setObjectName(QStringLiteral("reportPlot"));
    // Put off to the event loop, so the plot is in the layout and has its grouping before this
    // calculation. The plot is also the receiver: if it is replaced first, the pending call is
    // dropped with it.
    QTimer::singleShot(0, plot, &ReportPlot::calculate);
    ui->plotParent->layout()->addWidget(plot);
    connect(m_report, &QFCReport::tablesLoaded, plot, &ReportPlot::calculate);
    ui->dataInterval->setEnabled(plot->groupingEnabled());
    if (plot->groupingEnabled()) {
        // The box follows the new plot's grouping, not the other way round. With the box on Week
        // and a plot grouped by 4, the index goes from 2 to 1 and setPlotDataInterval runs at
        // once, handing the same 4 back; m_plot must therefore be set by now. A grouping the box
        // does not list gives -1 and leaves the box as it is.
        const int item = ui->dataInterval->findData(plot->grouping());
        if (item >= 0)
            ui->dataInterval->setCurrentIndex(item);
    }
    ui->valueType->setEnabled(plot->valueTypeEnabled());
}

// Runs for the user's choice and also when changeChart moves the box, hence the test for a plot.
void TradeAnalysisMainWindow::setPlotDataInterval()
{
    if (!m_plot)
        return;
    m_plot->setGrouping(ui->dataInterval->currentData().toInt());
    m_plot->calculate();
}

void TradeAnalysisMainWindow::setPlotValueType()
{
    if (!m_plot)
        return;
    m_plot->setValueType(ui->valueType->currentData().toInt());
    m_plot->calculate();
}

void TradeAnalysisMainWindow::recalculate()
{
    if (m_plot)
        m_plot->calculate();
}

// The caller shows the menu, which deletes itself on closing. Null means the point offers no menu.
QMenu *TradeAnalysisMainWindow::createContextMenu(const QPoint &globalPos)
{
    QWidget *under = QApplication::widgetAt(globalPos);
    // Only a direct child of the plot counts, such as its canvas. A point on the plot's own
    // surface or on a widget nested deeper gives no menu.
    if (!m_plot || !under || under->parentWidget() != m_plot)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Export To...")), &QAction::triggered, this, &TradeAnalysisMainWindow::exportPlot);
    AutoAltKeyAccelerator::assignAccelerators(menu);
    return menu;
}

void TradeAnalysisMainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    if (QMenu *menu = createContextMenu(event->globalPos())) {
        menu->popup(event->globalPos());
        event->accept();
    }
}

// Returns with the dialog open. The plot is looked up only when renderPlotToFile gets the chosen
// name, so it is the one current at that time.
void TradeAnalysisMainWindow::exportPlot()
{
    QStringList filters = {tr("PDF (*.pdf)"), tr("SVG (*.svg)")};
    // One filter for each format the image plugins can write: "png" becomes "PNG (*.png)". PDF
    // stands first in the list and so matches the default suffix set below.
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        filters.append(QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(format).toUpper(), QString::fromLatin1(format)));
    auto *dialog = new QFileDialog(this, tr("Export Filename"));
    dialog->setObjectName(QStringLiteral("exportDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    // A name typed without a suffix gets the chosen type's, before the dialog asks whether
    // to replace a file of that name.
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    // Cuts the suffix out of the filter text: in "SVG (*.svg)" the "*." is at 5, the text from 7
    // is "svg)", and the part before the bracket is "svg". The filters above must keep this form.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        const int star = filter.lastIndexOf(QLatin1String("*."));
        if (star >= 0)
            dialog->setDefaultSuffix(filter.mid(star + 2).section(QLatin1Char(')'), 0, 0));
    });
    dialog->setDirectory(m_downloadsFolder);
    // Proposes the chart's name without a suffix, so that the default suffix of the chosen type is
    // added to it.
    dialog->selectFile(m_downloadsFolder + QLatin1Char('/') + ui->chartComboBox->currentText());
    connect(dialog, &QFileDialog::fileSelected, this, &TradeAnalysisMainWindow::renderPlotToFile);
    dialog->open();
}

namespace {

// The plot as a document of that type (pdf, svg or an image format), 800 x 600 mm at 85 dpi as
// QwtPlotRenderer::renderDocument makes it; empty, with the reason, when it cannot be made.
QByteArray renderedDocument(QwtPlot *plot, const QString &suffix, QString *why)
{
    const QSizeF sizeMM(800, 600);
    const int resolution = 85;
    const double mmToInch = 1.0 / 25.4;
    // Millimetres to dots: 800 / 25.4 * 85 is about 2677.17 and 600 / 25.4 * 85 about 2007.87. All
    // three branches lay the plot out in this rectangle, whatever its size on the screen.
    const QSizeF size = sizeMM * mmToInch * resolution;
    const QRectF documentRect(0.0, 0.0, size.width(), size.height());
    const QString title = plot->title().text().isEmpty() ? QStringLiteral("Plot Document") : plot->title().text();
    QwtPlotRenderer renderer;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (suffix == QLatin1String("pdf")) {
        // The painter is declared after the writer and so destroyed before it. Ending the painting
        // completes the PDF in the buffer, which must happen before the buffer is closed below.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(sizeMM, QPageSize::Millimeter));
        writer.setTitle(title);
        // The rectangle starts at 0,0 and covers the whole page, so margins would shift the plot
        // and push its far edges off the page.
        writer.setPageMargins(QMarginsF());
        writer.setResolution(resolution);
        QPainter painter(&writer);
        renderer.render(plot, &painter, documentRect);
    } else if (suffix == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setTitle(title);
        generator.setOutputDevice(&buffer);
        generator.setResolution(resolution);
        // The view box is the rectangle painted into, so the drawing's coordinates fill it
        // exactly.
        generator.setViewBox(documentRect);
        QPainter painter(&generator);
        renderer.render(plot, &painter, documentRect);
    } else {
        // Rounded to whole pixels, 2677 x 2008, which at 4 bytes each take about 21.5 MB. The
        // density below comes to 3346 dots per metre.
        const QRect imageRect = documentRect.toRect();
        const int dotsPerMeter = qRound(resolution * mmToInch * 1000.0);
        QImage image(imageRect.size(), QImage::Format_ARGB32);
        // QImage reports a failed allocation by being null; painting on it would draw nothing.
        if (image.isNull()) {
            *why = TradeAnalysisMainWindow::tr("there is no memory for a picture of %1 x %2 pixels")
                       .arg(imageRect.width())
                       .arg(imageRect.height());
            return {};
        }
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        // A new QImage holds undefined pixels, so the background is filled before the plot is
        // drawn over it.
        image.fill(QColor(Qt::white).rgb());
        {
            // The block ends the painter before the image is written.
            QPainter painter(&image);
            renderer.render(plot, &painter, imageRect);
        }
        // The format has to be named, since a buffer has no file name to take it from.
        QImageWriter writer(&buffer, suffix.toLatin1());
        if (!writer.write(image)) {
            *why = writer.errorString();
            return {};
        }
    }
    buffer.close();
    return bytes;
}

} // namespace

// The steps go from cheap to final: plot, file type, rendering, writing. Each failure returns
// before the target file is touched by a later step, and all but a missing plot are told in the
// status label.
bool TradeAnalysisMainWindow::renderPlotToFile(QString filePath)
{
    if (!m_plot)
        return false;
    // Only the part after the last dot counts, in lower case: "Plot.PNG" gives "png". A name
    // without a dot gives an empty suffix.
    const QString suffix = QFileInfo(filePath).suffix().toLower();
    const bool known = suffix == QLatin1String("pdf") || suffix == QLatin1String("svg")
                       || QImageWriter::supportedImageFormats().contains(suffix.toLatin1());
    if (!known) {
        ui->statusUpdate->setText(tr("Cannot export to %1: the file type is not known.")
                                      .arg(QFileInfo(filePath).fileName().toHtmlEscaped()));
        return false;
    }
    // Rendered in memory, then put in place whole by the writer: a failed export leaves a file
    // of that name as it was, and no temporary folder is written (a full one cut it short).
    const auto cannotWrite = [this, &filePath](const QString &why) {
        // One arg() call for both texts: a "%2" within the file name is not taken as the place for
        // the reason. The finished message is escaped once, which covers both.
        ui->statusUpdate->setText(tr("Cannot write %1 (%2); a file of that name is as it was.")
                                      .arg(filePath, why)
                                      .toHtmlEscaped());
        return false;
    };
    // Made whole in memory: a picture rendered through a file could be cut short by a full
    // disk without a word, and would then be put in place as if it were whole.
    QString why;
    const QByteArray document = renderedDocument(m_plot, suffix, &why);
    // The PDF and SVG branches set no reason, so an empty result from them gets the general text.
    if (document.isEmpty())
        return cannotWrite(why.isEmpty() ? tr("the picture could not be made") : why);
    const FileWriteResult written = FileWriter::write(filePath, document);
    if (!written.ok)
        return cannotWrite(written.reason);
    ui->statusUpdate->setText(tr("Exported to %1").arg(filePath.toHtmlEscaped()));
    return true;
}
