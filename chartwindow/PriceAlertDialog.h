#pragma once

#include "chartwindow/OverlayServices.h"

#include <QDialog>
#include <QPersistentModelIndex>

class QPushButton;

namespace Ui {
class PriceAlertDialog;
}

// The form that makes a new price alert or edits one row of the alert list (its
// currentIndex). OK puts the alert in the first row (an edited one keeps its id and starts
// waiting again); Delete removes it. Modeless; deletes itself when closed.
class PriceAlertDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QModelIndex currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)

public:
    explicit PriceAlertDialog(const OverlayServices &services, QWidget *parent = nullptr);
    ~PriceAlertDialog() override;

    QModelIndex currentIndex() const { return m_currentIndex; }
    QPushButton *deleteButton() const { return m_delete; }

public slots:
    void setCurrentIndex(QModelIndex index);
    void accept() override;

signals:
    void currentIndexChanged(QModelIndex index);

private slots:
    void onCurrentIndexChanged();
    void onSymbolChanged();
    void onDeleteClicked();

private:
    QString chosenSymbol() const;

    Ui::PriceAlertDialog *ui;
    OverlayServices m_services;
    QPushButton *m_delete = nullptr;
    QPersistentModelIndex m_currentIndex;
    QString m_dataFeed;
    QString m_symbol;
    // The user chose an instrument in the symbol box (not the form loading an alert).
    bool m_symbolPicked = false;
};
