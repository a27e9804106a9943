#pragma once

#include "marketdata/ChartSymbol.h"

#include <QDialog>
#include <QPointer>
#include <QRegExp>

class QDialogButtonBox;
class QLineEdit;
class QBrokerConnect;
class TableView;

namespace hvdata {
class IPriceHistoryMediator;
}

namespace haverlund::brokerconnect {
class SymbolLookup;
}

// "Symbol Search": picks one instrument by a part of its name.
class SymbolDialog : public QDialog
{
    Q_OBJECT

public:
    SymbolDialog(QBrokerConnect *brokerConnect, QWidget *parent = nullptr);

    void setFilterSubscriptionStatus(const QRegExp &pattern);
    // The data-feed mediator: chosen symbols carry its default feed (the broker's without one).
    void setDataFeeds(hvdata::IPriceHistoryMediator *feeds);

signals:
    void symbolSelected(fx::ChartSymbol symbol);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private slots:
    void accept() override;
    void setFilterString(QString pattern);
    void addSymbols();
    void acceptFirstInstrumentInTable();

private:
    fx::DataFeed defaultDataFeed() const;

    QPointer<QBrokerConnect> m_brokerConnect;
    QPointer<hvdata::IPriceHistoryMediator> m_feeds;
    haverlund::brokerconnect::SymbolLookup *m_lookup = nullptr;
    QLineEdit *m_lineEdit;
    TableView *m_tableView;
    QDialogButtonBox *m_buttonBox;
};
