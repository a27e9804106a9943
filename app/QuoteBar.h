#pragma once

#include "marketdata/ChartSymbol.h"

#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>

class LineEdit;
class LinkSymbolComboBox;
class QAction;
class QCompleter;
class QLabel;
class QuoteSource;

class QBrokerConnect;

// The quote strip of the status bar: type an instrument to see its bid, ask, high and low,
// or a command: "c SYMBOL" opens a chart, "s SYMBOL" puts the symbol into the active chart,
// "i CODE" changes the active chart's interval. It follows and announces instruments on its
// link channel like a document.
class QuoteBar : public QWidget
{
    Q_OBJECT
public:
    QuoteBar(QBrokerConnect *session, QWidget *parent = nullptr);

    void setPlaceholderText(const QString &text);
    // The offers the bar reads; not owned. Without one the bar shows nothing.
    void setQuoteSource(QuoteSource *source);
    QuoteSource *quoteSource() const { return m_source; }

    LinkSymbolComboBox *linkChooser() const { return m_linkChooser; }
    LineEdit *symbolEdit() const { return m_symbolEdit; }
    QCompleter *completer() const { return m_completer; }
    QWidget *valuesWidget() const { return m_valuesWidget; }
    QLabel *bidLabel() const { return m_bid; }
    QLabel *askLabel() const { return m_ask; }
    QLabel *highLabel() const { return m_high; }
    QLabel *lowLabel() const { return m_low; }
    QPersistentModelIndex currentRow() const { return m_currentRow; }
    int digits() const { return m_digits; }
    // The entries of the context menu for the instrument shown; empty when none is shown.
    QList<QAction *> contextActions() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // Commands for the main window the bar sits in.
    void newChartRequested(QStringList symbols);
    void newTicketRequested(QStringList symbols);
    void replaceChartInstrumentRequested(QString symbol);
    void replaceChartIntervalRequested(QString interval);

public slots:
    void tablesLoaded();
    void setCurrentIndex(const QModelIndex &proxyIndex);
    void slotDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void updateValues();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void setInstrument(fx::ChartSymbol symbol);
    void slotReplaceChart();
    void slotShowChart();
    void slotShowTicket();
    void slotSetInstrument();
    void hideValuesIfEmpty();

private:
    void setCurrentSourceRow(const QModelIndex &sourceIndex);
    void collapseValues();
    QString currentInstrument() const;

    QBrokerConnect *m_session = nullptr;
    QuoteSource *m_source = nullptr;
    LinkSymbolComboBox *m_linkChooser = nullptr;
    LineEdit *m_symbolEdit = nullptr;
    QCompleter *m_completer = nullptr;
    QWidget *m_valuesWidget = nullptr;
    QLabel *m_bid = nullptr;
    QLabel *m_ask = nullptr;
    QLabel *m_high = nullptr;
    QLabel *m_low = nullptr;
    QPersistentModelIndex m_currentRow;
    int m_digits = 4;
    QAction *m_replaceChartAction = nullptr;
    QAction *m_showChartAction = nullptr;
    QAction *m_showTicketAction = nullptr;
};
