/*
 * Declares the dialog that sends a basket as separate orders; its two button slots share send(),
 * and the table's contents live in the BasketModel.
 */
#pragma once

#include "marketdata/SessionState.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QPushButton;
class QTableView;
class QBrokerConnect;
class BasketModel;

// Buys or sells a currency basket: one market order per pair, stops and limits in pips.
class BasketEntryDialog : public QDialog
{
    Q_OBJECT

public:
    BasketEntryDialog(QBrokerConnect *brokerConnect, QWidget *parent = nullptr);
    ~BasketEntryDialog() override;

    BasketModel *model() const { return m_model; }

private slots:
    void buyBasket();
    void sellBasket();
    void sessionStatusChanged(hvdata::session::SessionState status);
    void tablesLoaded();
    void loadBasket(QString name);

private:
    void send(int basketSide);

    // Becomes null when the connection object is destroyed, so test it before each use.
    QPointer<QBrokerConnect> m_brokerConnect;
    BasketModel *m_model;
    QComboBox *m_accounts;
    QComboBox *m_basketCase;
    QTableView *m_tableView;
    QPushButton *m_sell;
    QPushButton *m_buy;
};
