#pragma once

#include <QRegExp>
#include <QSortFilterProxyModel>

// A filter over the offers model that ignores the separators "/", "|" and "_" in the
// instrument text (typing EURUSD finds EUR/USD) and can keep only the offers whose
// subscription status matches a pattern.
class OfferTableFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QRegExp filterSubscriptionStatus READ filterSubscriptionStatus WRITE setFilterSubscriptionStatus
                   NOTIFY filterSubscriptionStatusChanged)

public:
    explicit OfferTableFilterProxyModel(QObject *parent = nullptr);

    QRegExp filterSubscriptionStatus() const { return m_filterSubscriptionStatus; }

public slots:
    void setFilterSubscriptionStatus(QRegExp arg);

signals:
    void filterSubscriptionStatusChanged(QRegExp arg);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    const QRegExp m_separators;
    QRegExp m_filterSubscriptionStatus;
};
