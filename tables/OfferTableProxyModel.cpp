/*
 * Presents offer records as a table and adds three columns, 22 to 24, whose values live beside the
 * records in a table keyed by offer id. A daily open arriving from the session's source is stored
 * there, the store signals a change, and the model, listening to its own signal, works out Change
 * and % Chg from Open and Bid. Rounds of daily-open requests start once the session's tables are
 * loaded and repeat on later price changes when the last round is old enough. A pending flag keeps
 * a second round from being queued meanwhile.
 */
#include "tables/OfferTableProxyModel.h"
#include "tables/RecordVector.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/PercentItemDelegate.h"
#include "tables/SignificantDigitsItemDelegate.h"

#include <QAbstractItemView>

#include "marketdata/HistoricalOffer.h"
#include "tables/TableSession.h"

#include <QRegularExpression>
#include <QTimer>

using haverlund::brokerconnect::Offer;

namespace {

using Model = RecordTableModel<Offer>;

// The position of an entry is its column number, counted from 0: Bid is 3, Digits 14, Open 22.
// Getters, delegates and the calculation below use these numbers as literals, as does the status
// filter with 16, so moving an entry means changing them all. The last three entries have no
// accessors because no field of Offer backs them; data() answers for them.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OfferID"), "offerId", &Model::fieldValue<QByteArray, &Offer::offerId>, &Model::fieldDiffers<QByteArray, &Offer::offerId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Instrument"), "instrument", &Model::fieldValue<QByteArray, &Offer::instrument>, &Model::fieldDiffers<QByteArray, &Offer::instrument>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "QuoteID"), "quoteId", &Model::fieldValue<QByteArray, &Offer::quoteId>, &Model::fieldDiffers<QByteArray, &Offer::quoteId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Bid"), "bid", &Model::fieldValue<double, &Offer::bid>, &Model::fieldDiffers<double, &Offer::bid>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Ask"), "ask", &Model::fieldValue<double, &Offer::ask>, &Model::fieldDiffers<double, &Offer::ask>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Low"), "low", &Model::fieldValue<double, &Offer::low>, &Model::fieldDiffers<double, &Offer::low>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "High"), "high", &Model::fieldValue<double, &Offer::high>, &Model::fieldDiffers<double, &Offer::high>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Volume"), "volume", &Model::fieldValue<qint32, &Offer::volume>, &Model::fieldDiffers<qint32, &Offer::volume>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Time"), "time", &Model::fieldValue<QDateTime, &Offer::time>, &Model::fieldDiffers<QDateTime, &Offer::time>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BidTradable"), "bidTradable", &Model::fieldValue<QByteArray, &Offer::bidTradable>, &Model::fieldDiffers<QByteArray, &Offer::bidTradable>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AskTradable"), "askTradable", &Model::fieldValue<QByteArray, &Offer::askTradable>, &Model::fieldDiffers<QByteArray, &Offer::askTradable>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "SellInterest"), "sellInterest", &Model::fieldValue<double, &Offer::sellInterest>, &Model::fieldDiffers<double, &Offer::sellInterest>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuyInterest"), "buyInterest", &Model::fieldValue<double, &Offer::buyInterest>, &Model::fieldDiffers<double, &Offer::buyInterest>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ContractCurrency"), "contractCurrency", &Model::fieldValue<QByteArray, &Offer::contractCurrency>, &Model::fieldDiffers<QByteArray, &Offer::contractCurrency>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Digits"), "digits", &Model::fieldValue<qint32, &Offer::digits>, &Model::fieldDiffers<qint32, &Offer::digits>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PointSize"), "pointSize", &Model::fieldValue<double, &Offer::pointSize>, &Model::fieldDiffers<double, &Offer::pointSize>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "SubscriptionStatus"), "subscriptionStatus", &Model::fieldValue<QByteArray, &Offer::subscriptionStatus>, &Model::fieldDiffers<QByteArray, &Offer::subscriptionStatus>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "InstrumentType"), "instrumentType", &Model::fieldValue<qint32, &Offer::instrumentType>, &Model::fieldDiffers<qint32, &Offer::instrumentType>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ContractMultiplier"), "contractMultiplier", &Model::fieldValue<double, &Offer::contractMultiplier>, &Model::fieldDiffers<double, &Offer::contractMultiplier>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradingStatus"), "tradingStatus", &Model::fieldValue<QByteArray, &Offer::tradingStatus>, &Model::fieldDiffers<QByteArray, &Offer::tradingStatus>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ValueDate"), "valueDate", &Model::fieldValue<QByteArray, &Offer::valueDate>, &Model::fieldDiffers<QByteArray, &Offer::valueDate>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PipCost"), "pipCost", &Model::fieldValue<double, &Offer::pipCost>, &Model::fieldDiffers<double, &Offer::pipCost>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Open"), "open", nullptr, nullptr, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Change"), "change", nullptr, nullptr, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "% Chg"), "percentChange", nullptr, nullptr, 130},
};

} // namespace

// 25 is the length of the list above and 22 the number of entries backed by a record field; both
// have to follow a change of the list.
OfferTableProxyModel::OfferTableProxyModel(QObject *parent)
    : Model(columns, 25, 22, parent)
{
    connect(this, &QAbstractItemModel::dataChanged, this, &OfferTableProxyModel::onDataChanged);
    // A parent of another type, or none, leaves the model without a session until setSession() is
    // called.
    if (auto *facade = dynamic_cast<TableSession *>(parent))
        setSession(facade);
}

QVariant OfferTableProxyModel::data(const QModelIndex &index, int role) const
{
    // extraData() reads the record of the row without a range check, so a stale index has to be
    // stopped here.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return QVariant();
    int computed = -1;
    // A computed cell is reached by its column under DisplayRole, or from any column of the row by
    // the role Qt::UserRole + 1 + column: role Qt::UserRole + 1 + 23 gives Change even on an index
    // of column 0. EditRole yields nothing for these columns.
    if (role == Qt::DisplayRole && index.column() >= 22 && index.column() <= 24)
        computed = index.column();
    else if (role >= Qt::UserRole + 1 + 22 && role <= Qt::UserRole + 1 + 24)
        computed = role - Qt::UserRole - 1;
    else if (role == Qt::EditRole && index.column() >= 22)
        return QVariant();
    if (computed < 0)
        return Model::data(index, role);
    bool ok = false;
    // A value not stored yet fails the conversion and leaves the cell empty instead of showing 0.
    const double value = extraData(index.row(), computed).toDouble(&ok);
    if (!ok)
        return QVariant();
    // % Chg is stored as a fraction and scaled only on the way out: 0.04 is handed out as 4.
    return computed == 24 ? value * 100.0 : value;
}

// The getters taking a QVariant differ only in column number and result type. An empty value from
// cell() becomes the default of that type, so a missing bid reads as 0.0 and cannot be told from a
// real zero.
QString OfferTableProxyModel::offerId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

QString OfferTableProxyModel::instrument(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toString();
}

QString OfferTableProxyModel::quoteId(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toString();
}

double OfferTableProxyModel::bid(QVariant rowIndex) const
{
    return cell(rowIndex, 3).toDouble();
}

double OfferTableProxyModel::ask(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toDouble();
}

QString OfferTableProxyModel::bidTradable(QVariant rowIndex) const
{
    return cell(rowIndex, 9).toString();
}

QString OfferTableProxyModel::askTradable(QVariant rowIndex) const
{
    return cell(rowIndex, 10).toString();
}

// Low is column 5 and High column 6, the reverse of the order of these two getters.
double OfferTableProxyModel::high(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toDouble();
}

double OfferTableProxyModel::low(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toDouble();
}

double OfferTableProxyModel::buyInterest(QVariant rowIndex) const
{
    return cell(rowIndex, 12).toDouble();
}

double OfferTableProxyModel::sellInterest(QVariant rowIndex) const
{
    return cell(rowIndex, 11).toDouble();
}

int OfferTableProxyModel::volume(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toInt();
}

QString OfferTableProxyModel::contractCurrency(QVariant rowIndex) const
{
    return cell(rowIndex, 13).toString();
}

int OfferTableProxyModel::digits(QVariant rowIndex) const
{
    return cell(rowIndex, 14).toInt();
}

double OfferTableProxyModel::pointSize(QVariant rowIndex) const
{
    return cell(rowIndex, 15).toDouble();
}

QString OfferTableProxyModel::subscriptionStatus(QVariant rowIndex) const
{
    return cell(rowIndex, 16).toString();
}

QString OfferTableProxyModel::tradingStatus(QVariant rowIndex) const
{
    return cell(rowIndex, 19).toString();
}

int OfferTableProxyModel::instrumentType(QVariant rowIndex) const
{
    return cell(rowIndex, 17).toInt();
}

// The record field is a double; toInt() rounds it to a whole number.
int OfferTableProxyModel::contractMultiplier(QVariant rowIndex) const
{
    return cell(rowIndex, 18).toInt();
}

QString OfferTableProxyModel::valueDate(QVariant rowIndex) const
{
    return cell(rowIndex, 20).toString();
}

QDateTime OfferTableProxyModel::time(QVariant rowIndex) const
{
    return cell(rowIndex, 8).toDateTime();
}

double OfferTableProxyModel::pipCost(QVariant rowIndex) const
{
    return cell(rowIndex, 21).toDouble();
}

// These overloads name the column themselves, so the index only has to lie in the wanted row:
// instrumentByOfferId() passes one of column 0 and reads column 1.
QString OfferTableProxyModel::offerId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QString OfferTableProxyModel::instrument(const QModelIndex &index) const
{
    return cellAt(index, 1).toString();
}

QString OfferTableProxyModel::quoteId(const QModelIndex &index) const
{
    return cellAt(index, 2).toString();
}

QString OfferTableProxyModel::bidTradable(const QModelIndex &index) const
{
    return cellAt(index, 9).toString();
}

QString OfferTableProxyModel::askTradable(const QModelIndex &index) const
{
    return cellAt(index, 10).toString();
}

QString OfferTableProxyModel::contractCurrency(const QModelIndex &index) const
{
    return cellAt(index, 13).toString();
}

QString OfferTableProxyModel::subscriptionStatus(const QModelIndex &index) const
{
    return cellAt(index, 16).toString();
}

QString OfferTableProxyModel::tradingStatus(const QModelIndex &index) const
{
    return cellAt(index, 19).toString();
}

QString OfferTableProxyModel::valueDate(const QModelIndex &index) const
{
    return cellAt(index, 20).toString();
}

QDateTime OfferTableProxyModel::time(const QModelIndex &index) const
{
    return cellAt(index, 8).toDateTime();
}

int OfferTableProxyModel::digits(const QModelIndex &index) const
{
    return cellAt(index, 14).toInt();
}

int OfferTableProxyModel::instrumentType(const QModelIndex &index) const
{
    return cellAt(index, 17).toInt();
}

void OfferTableProxyModel::slotInsert(haverlund::brokerconnect::Offer record)
{
    insertRecord(record);
}

void OfferTableProxyModel::slotUpdate(haverlund::brokerconnect::Offer record)
{
    updateRecord(record);
}

// The values stored for Open, Change and % Chg are not touched here, so an offer inserted again
// under the same id finds them.
void OfferTableProxyModel::slotDelete(QByteArray rowID)
{
    deleteRecord(rowID);
}

void OfferTableProxyModel::reset()
{
    resetRecords();
}


void OfferTableProxyModel::installRateDelegates(QAbstractItemView *view)
{
    // A view does not take ownership of its delegates, so each gets the view as parent. One
    // instance serves all six rate columns.
    auto *decimals = new DecimalPrecisionItemDelegate(view);
    // By the role numbering of data() this is column 14, the digits of the row being painted.
    decimals->setPrecisionRole(Qt::UserRole + 1 + 14);
    for (int column : {3, 4, 5, 6, 22, 23})
        view->setItemDelegateForColumn(column, decimals);
    view->setItemDelegateForColumn(24, new PercentItemDelegate(view));
    // A pip cost worked out from a rate has seventeen digits: five say what it costs.
    view->setItemDelegateForColumn(21, new SignificantDigitsItemDelegate(view, 5));
}

// Type 1 instruments quoted with 3 or 5 digits lose the last one: 5 becomes 4 and 3 becomes 2,
// while 2 stays 2. Other types keep their digits, 5 included.
int OfferTableProxyModel::displayDigits(const QModelIndex &index) const
{
    const int d = digits(index);
    if (instrumentType(index) == 1 && (d == 3 || d == 5))
        return d - 1;
    return d;
}

QPersistentModelIndex OfferTableProxyModel::findRowByOfferId(QString offerId) const
{
    // Rows are kept in offer id order; the rate delegates ask this for every painted cell.
    const int row = haverlund::brokerconnect::recordvector::find(records(), offerId.toUtf8());
    return row < 0 ? QPersistentModelIndex() : QPersistentModelIndex(index(row, 0));
}

// Rows are ordered by offer id, not by instrument, so this walks the list and costs more than
// findRowByOfferId(). The match is exact, including case and the slash, and the first hit wins.
// The index returned lies in column 1.
QPersistentModelIndex OfferTableProxyModel::findRowByInstrument(QString symbol) const
{
    const QByteArray key = symbol.toUtf8();
    const QVector<Offer> &list = records();
    for (int row = 0; row < list.size(); ++row) {
        if (list.at(row).instrument == key)
            return QPersistentModelIndex(index(row, 1));
    }
    return QPersistentModelIndex();
}

bool OfferTableProxyModel::isValidInstrument(const QString &symbol) const
{
    return findRowByInstrument(symbol).isValid();
}

QString OfferTableProxyModel::instrumentByOfferId(const QString &offerId) const
{
    const QPersistentModelIndex found = findRowByOfferId(offerId);
    // The cast selects the QModelIndex overload, since a persistent index can also turn into a
    // QVariant. An unknown id gives a null string.
    return found.isValid() ? instrument(QModelIndex(found)) : QString();
}

// Nothing is trimmed: "EUR/USD, GBP/USD" gives "EUR/USD" and " GBP/USD" with its leading space.
// The slash does not separate, so instrument names stay whole, and empty parts between
// neighbouring separators are dropped.
QStringList OfferTableProxyModel::splitSymbolList(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("(\\r\\n)|(\\n\\r)|\\r|\\n|\\t|\\||,"));
    return text.split(separators, Qt::SkipEmptyParts);
}

QStringList OfferTableProxyModel::splitLines(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("(\\r\\n)|(\\n\\r)|\\r|\\n"));
    return text.split(separators, Qt::SkipEmptyParts);
}

void OfferTableProxyModel::setSession(TableSession *session)
{
    m_session = session;
    if (!session)
        return;
    // Unique connections make a repeated call with the same session harmless: no slot runs twice
    // for one signal.
    connect(session, &TableSession::tablesLoaded, this, &OfferTableProxyModel::onTablesLoaded, Qt::UniqueConnection);
    connect(session, &TableSession::historicalOfferChanged, this, &OfferTableProxyModel::onHistoricalOfferChanged,
            Qt::UniqueConnection);
    // The session may already have its source, in which case no change signal would announce it.
    onHistoricalOfferChanged();
}

void OfferTableProxyModel::onHistoricalOfferChanged()
{
    if (DailyOpenSource *source = m_session ? m_session->dailyOpenSource() : nullptr)
        connect(source, &DailyOpenSource::dailyOpenUpdated, this, &OfferTableProxyModel::dailyOpen,
                Qt::UniqueConnection);
}

QVariant OfferTableProxyModel::extraData(int row, int column) const
{
    // Looking up by offer id instead of row keeps the values with their offer when rows shift.
    // constFind() adds no entry for an offer that has none.
    const auto entry = m_extraData.constFind(QString::fromUtf8(records().at(row).offerId));
    if (entry == m_extraData.constEnd())
        return QVariant();
    return entry->value(column);
}

void OfferTableProxyModel::setExtraData(QModelIndex index, QVariant value)
{
    if (!index.isValid() || index.row() >= rowCount())
        return;
    // The subscripts create an empty entry when there is none, so storing an empty value for the
    // first time counts as no change and emits nothing.
    QVariant &stored = m_extraData[QString::fromUtf8(records().at(index.row()).offerId)][index.column()];
    if (stored == value)
        return;
    stored = value;
    // For column 22 this runs onDataChanged(), which stores columns 23 and 24 through this same
    // method; their own signals stop there, so the chain ends. Those writes can move the contents
    // of the hash, so the reference `stored` must not be used after the emit.
    emit dataChanged(index, index, QVector<int>());
}

void OfferTableProxyModel::dailyOpen(QString instrument, double value)
{
    // The answer names an instrument, not a row, and the row may be gone by the time it arrives;
    // then the value is dropped.
    const QPersistentModelIndex found = findRowByInstrument(instrument);
    if (!found.isValid())
        return;
    setExtraData(index(found.row(), 22), QVariant(value));
}

void OfferTableProxyModel::onDataChanged(const QModelIndex &from, const QModelIndex &to)
{
    const bool bid = from.column() >= 3 && to.column() <= 3;
    const bool open = from.column() >= 22 && to.column() <= 22;
    if (!bid && !open)
        return;
    for (int row = from.row(); row <= to.row() && row < rowCount(); ++row) {
        bool openOk = false;
        bool bidOk = false;
        const double openValue = extraData(row, 22).toDouble(&openOk);
        const double bidValue = index(row, 3).data(Qt::DisplayRole).toDouble(&bidOk);
        // Without both numbers the two derived cells are emptied, so no result of an earlier price
        // stays on show.
        if (openOk && bidOk) {
            // Bid 1.25 and Open 1.20 give a change of 0.05 and a fraction of 0.05 / 1.25 = 0.04.
            const double change = bidValue - openValue;
            setExtraData(index(row, 23), change);
            // The percentage is taken of the Bid; a Bid of 0 has no percentage at all.
            const double fraction = change / bidValue;
            setExtraData(index(row, 24), bidValue != 0.0 && qIsFinite(fraction) ? QVariant(fraction) : QVariant());
        } else {
            setExtraData(index(row, 23), QVariant());
            setExtraData(index(row, 24), QVariant());
        }
    }
    // There is no repeating timer: price changes drive the refresh. The next time is invalid until
    // a first round has run, so that round has to come from onTablesLoaded().
    if (m_session && !m_dailyUpdatePending && m_nextDailyUpdateTime.isValid() && m_session->areTablesLoaded()
        && m_nextDailyUpdateTime < m_session->serverTime()) {
        m_dailyUpdatePending = true;
        // A zero timer lets the current change signal finish before requests go out, and is
        // dropped if the model is destroyed first.
        QTimer::singleShot(0, this, &OfferTableProxyModel::updateDaily);
    }
}

void OfferTableProxyModel::onTablesLoaded()
{
    if (m_session && m_session->areTablesLoaded() && !m_dailyUpdatePending) {
        m_dailyUpdatePending = true;
        QTimer::singleShot(0, this, &OfferTableProxyModel::updateDaily);
    }
}

void OfferTableProxyModel::updateDaily()
{
    // Cleared before the session test, so that a round without a session does not block later
    // ones.
    m_dailyUpdatePending = false;
    if (!m_session)
        return;
    // Collected first: a request may be answered at once and change the model.
    QStringList instruments;
    for (const Offer &offer : records())
        instruments << QString::fromUtf8(offer.instrument);
    for (const QString &name : qAsConst(instruments))
        m_session->requestDailyOpen(name);
    m_dailyUpdateTime = m_session->serverTime();
    // 1800 seconds are half an hour of server time: after a round at 10:00:00 the next one waits
    // for a change later than 10:30:00. If the server time is invalid, so is this sum, and only a
    // new load of the tables starts another round.
    m_nextDailyUpdateTime = m_dailyUpdateTime.addSecs(1800);
}

