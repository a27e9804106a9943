#pragma once

#include "tables/Offer.h"
#include "tables/RecordTableModel.h"

#include <QDateTime>
#include <QVariant>

#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>

class QAbstractItemView;
class TableSession;

// The item model over the broker's offer table (instruments with their live bid and ask): one row per record, kept in ascending order of row id.
// Cells hand out the record's values unformatted; the getters read one cell of a row for scripts.
// After the 22 record columns come Open (the daily open), Change (Bid - Open) and % Chg.
class OfferTableProxyModel : public RecordTableModel<haverlund::brokerconnect::Offer>
{
    Q_OBJECT

public:
    enum { ColumnCount = 25 };

    explicit OfferTableProxyModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    Q_INVOKABLE QString offerId(QVariant rowIndex) const;
    Q_INVOKABLE QString instrument(QVariant rowIndex) const;
    Q_INVOKABLE QString quoteId(QVariant rowIndex) const;
    Q_INVOKABLE double bid(QVariant rowIndex) const;
    Q_INVOKABLE double ask(QVariant rowIndex) const;
    Q_INVOKABLE QString bidTradable(QVariant rowIndex) const;
    Q_INVOKABLE QString askTradable(QVariant rowIndex) const;
    Q_INVOKABLE double high(QVariant rowIndex) const;
    Q_INVOKABLE double low(QVariant rowIndex) const;
    Q_INVOKABLE double buyInterest(QVariant rowIndex) const;
    Q_INVOKABLE double sellInterest(QVariant rowIndex) const;
    Q_INVOKABLE int volume(QVariant rowIndex) const;
    Q_INVOKABLE QString contractCurrency(QVariant rowIndex) const;
    Q_INVOKABLE int digits(QVariant rowIndex) const;
    Q_INVOKABLE double pointSize(QVariant rowIndex) const;
    Q_INVOKABLE QString subscriptionStatus(QVariant rowIndex) const;
    Q_INVOKABLE QString tradingStatus(QVariant rowIndex) const;
    Q_INVOKABLE int instrumentType(QVariant rowIndex) const;
    Q_INVOKABLE int contractMultiplier(QVariant rowIndex) const;
    Q_INVOKABLE QString valueDate(QVariant rowIndex) const;
    Q_INVOKABLE QDateTime time(QVariant rowIndex) const;
    Q_INVOKABLE double pipCost(QVariant rowIndex) const;

    QString offerId(const QModelIndex &index) const;
    QString instrument(const QModelIndex &index) const;
    QString quoteId(const QModelIndex &index) const;
    QString bidTradable(const QModelIndex &index) const;
    QString askTradable(const QModelIndex &index) const;
    QString contractCurrency(const QModelIndex &index) const;
    QString subscriptionStatus(const QModelIndex &index) const;
    QString tradingStatus(const QModelIndex &index) const;
    QString valueDate(const QModelIndex &index) const;
    QDateTime time(const QModelIndex &index) const;
    int digits(const QModelIndex &index) const;
    int instrumentType(const QModelIndex &index) const;
    int displayDigits(const QModelIndex &index) const;

    Q_INVOKABLE QPersistentModelIndex findRowByOfferId(QString offerId) const;
    Q_INVOKABLE QPersistentModelIndex findRowByInstrument(QString symbol) const;
    bool isValidInstrument(const QString &symbol) const;
    QString instrumentByOfferId(const QString &offerId) const;

    // Symbols of a pasted or dropped text: line breaks, tabs, "|" and "," separate.
    static QStringList splitSymbolList(const QString &text);
    // Gives a view of offers its rate columns (bid, ask, low, high, open, change) with each
    // row's digits, the % change as a percentage and the pip cost with five significant digits.
    static void installRateDelegates(QAbstractItemView *view);
    // Lines of a text, empty ones dropped.
    static QStringList splitLines(const QString &text);

    // The session queried for the daily-open refresh; set from the parent when it is one.
    TableSession *session() const { return m_session; }
    void setSession(TableSession *session);

    QDateTime dailyUpdateTime() const { return m_dailyUpdateTime; }
    QDateTime nextDailyUpdateTime() const { return m_nextDailyUpdateTime; }

public slots:
    void slotInsert(haverlund::brokerconnect::Offer record);
    void slotUpdate(haverlund::brokerconnect::Offer record);
    void slotDelete(QByteArray rowID);
    void reset();

private slots:
    void onDataChanged(const QModelIndex &from, const QModelIndex &to);
    void onTablesLoaded();
    void updateDaily();
    void dailyOpen(QString instrument, double value);
    void setExtraData(QModelIndex index, QVariant value);
    void onHistoricalOfferChanged();

private:
    QVariant extraData(int row, int column) const;

    TableSession *m_session = nullptr;
    // Open, Change and % Chg by offer id and column; kept across resets and deletions.
    QHash<QString, QHash<int, QVariant>> m_extraData;
    QDateTime m_dailyUpdateTime;
    QDateTime m_nextDailyUpdateTime;
    bool m_dailyUpdatePending = false;
};
