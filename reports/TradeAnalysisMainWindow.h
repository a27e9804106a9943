#pragma once

#include "marketdata/SessionState.h"

#include <QMainWindow>
#include <QPointer>

class QBrokerConnect;
class QMenu;
class QNetworkAccessManager;
class QFCReport;
class ReportPlot;
class SessionAccountChooser;

namespace Ui {
class TradeAnalysisMainWindow;
}

// The trader's review of an account statement: downloads the statement of one of the session's
// accounts for a period, or imports one saved as XML, shows its five tables and one analysis
// plot at a time, which can be exported to PDF, SVG or an image file.
class TradeAnalysisMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `network` fetches the statements; `downloadsFolder` is where the file dialogs start.
    TradeAnalysisMainWindow(QBrokerConnect *session, QNetworkAccessManager *network, const QString &downloadsFolder,
                            QWidget *parent = nullptr);
    ~TradeAnalysisMainWindow() override;

    QSize sizeHint() const override;

    QFCReport *report() const { return m_report; }
    ReportPlot *currentPlot() const;
    // The context menu for a point on the screen: "Export To..." over the plot, else none.
    QMenu *createContextMenu(const QPoint &globalPos);

public slots:
    // Renders the current plot as a document of 800 x 600 mm at 85 dpi in the format the
    // name's suffix says ("pdf", "svg" or an image format); false when nothing was written.
    bool renderPlotToFile(QString filePath);

private slots:
    void downloadsReport();
    void importReport();
    void changeChart(int index);
    void setPlotDataInterval();
    void setPlotValueType();
    void exportPlot();
    void recalculate();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    Ui::TradeAnalysisMainWindow *ui;
    QPointer<QBrokerConnect> m_session;
    QFCReport *m_report = nullptr;
    QPointer<ReportPlot> m_plot;
    SessionAccountChooser *m_accounts = nullptr;
    QString m_downloadsFolder;
};
