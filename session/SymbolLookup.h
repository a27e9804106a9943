#pragma once

#include <QObject>
#include <QRegExp>
#include <QSortFilterProxyModel>
#include <QString>

class QAbstractItemModel;

namespace hvgui {

// What the symbol chooser needs: a two-column list (instrument, category) filtered by name.
class ISymbolLookup
{
public:
    virtual ~ISymbolLookup() = default;
    virtual QAbstractItemModel *model() const = 0;
    // The instrument shown in that row of model(); empty when there is no such row.
    virtual QString symbolAt(int row) const = 0;
    virtual void setFilterString(const QString &pattern) = 0;
};

} // namespace hvgui

namespace haverlund::brokerconnect {

// Instrument lookup over the broker's offers.
class SymbolLookup : public QObject, public hvgui::ISymbolLookup
{
    Q_OBJECT

public:
    // Shows only the instrument name and category columns; categories by name.
    class AdapterProxyModel : public QSortFilterProxyModel
    {
    public:
        explicit AdapterProxyModel(QObject *parent = nullptr);
        QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    protected:
        bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    };

    // `offers`: the session's offers list model (column 0 offer id, 1 instrument, 16
    // subscription status, 17 instrument type). `filter`: the offers filter of the trading
    // tables, which ignores "/", "|" and "_" in names and filters on the subscription status;
    // it becomes a child of the lookup (a plain filter is used when null).
    SymbolLookup(QAbstractItemModel *offers, QSortFilterProxyModel *filter, QObject *parent = nullptr);

    QAbstractItemModel *model() const override { return m_adapter; }
    QString symbolAt(int row) const override;
    void setFilterString(const QString &pattern) override;

    // Keeps only the offers whose subscription status matches; a pattern equal to the
    // current one changes nothing.
    void setFilterSubscriptionStatus(const QRegExp &status);

    QSortFilterProxyModel *filterModel() const { return m_filter; }

private:
    QSortFilterProxyModel *m_filter;
    AdapterProxyModel *m_adapter;
};

} // namespace haverlund::brokerconnect
