#pragma once

#include <QDialog>

class QAbstractButton;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QBrokerConnect;
class TableView;

namespace haverlund::brokerconnect {
class SymbolSubscription;
}

// "Symbol Subscription List": every instrument with a check box that subscribes it.
class SymbolSubscriptionDialog : public QDialog
{
    Q_OBJECT

public:
    SymbolSubscriptionDialog(QBrokerConnect *brokerConnect, QWidget *parent = nullptr);

public slots:
    virtual void applyChanges();
    void accept() override;

private slots:
    void onButtonBoxClicked(QAbstractButton *button);
    void onRequestFinished();

private:
    // True when a request went out; otherwise the dialog says why.
    bool sendChanges();

    QBrokerConnect *m_brokerConnect;
    haverlund::brokerconnect::SymbolSubscription *m_subscription = nullptr;
    bool m_closing = false;
    QLineEdit *m_lineEdit;
    TableView *m_tableView;
    QProgressBar *m_progressBar;
    QLabel *m_message;
    QDialogButtonBox *m_buttonBox;
};
