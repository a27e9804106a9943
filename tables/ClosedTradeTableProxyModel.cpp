/*
 * Binds the generic record model to ClosedTrade: the columns table ties each column to one member,
 * and the base class keeps the records and serves the cells. Records come in through the slots,
 * which forward to the base, and go out through getters that each read one fixed column. The
 * getters come in two sets, one taking a QVariant row argument for scripts and one taking a
 * QModelIndex for C++ callers. Both sets use bare column numbers, so they depend on the order of
 * the table.
 */
#include "tables/ClosedTradeTableProxyModel.h"

using haverlund::brokerconnect::ClosedTrade;

namespace {

using Model = RecordTableModel<ClosedTrade>;

// An entry's position is its column number from 0: TradeID is 0, BuySell 6, PL 27 and Instrument
// 28. An entry added in the middle moves the later ones, and every getter for those has to be
// renumbered, in both sets; the compiler does not notice a wrong number as long as the conversion
// exists. The two function pointers of an entry must name the same member, with that member's own
// type as the template argument. QT_TRANSLATE_NOOP marks the titles for translation but does not
// translate them here.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradeID"), "tradeId", &Model::fieldValue<QByteArray, &ClosedTrade::tradeId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::tradeId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountID"), "accountId", &Model::fieldValue<QByteArray, &ClosedTrade::accountId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::accountId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountName"), "accountName", &Model::fieldValue<QByteArray, &ClosedTrade::accountName>, &Model::fieldDiffers<QByteArray, &ClosedTrade::accountName>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountKind"), "accountKind", &Model::fieldValue<QByteArray, &ClosedTrade::accountKind>, &Model::fieldDiffers<QByteArray, &ClosedTrade::accountKind>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OfferID"), "offerId", &Model::fieldValue<QByteArray, &ClosedTrade::offerId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::offerId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Amount"), "amount", &Model::fieldValue<qint32, &ClosedTrade::amount>, &Model::fieldDiffers<qint32, &ClosedTrade::amount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuySell"), "buySell", &Model::fieldValue<QByteArray, &ClosedTrade::buySell>, &Model::fieldDiffers<QByteArray, &ClosedTrade::buySell>, 132},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "GrossPL"), "grossPl", &Model::fieldValue<double, &ClosedTrade::grossPl>, &Model::fieldDiffers<double, &ClosedTrade::grossPl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Commission"), "commission", &Model::fieldValue<double, &ClosedTrade::commission>, &Model::fieldDiffers<double, &ClosedTrade::commission>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "RolloverInterest"), "rolloverInterest", &Model::fieldValue<double, &ClosedTrade::rolloverInterest>, &Model::fieldDiffers<double, &ClosedTrade::rolloverInterest>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenRate"), "openRate", &Model::fieldValue<double, &ClosedTrade::openRate>, &Model::fieldDiffers<double, &ClosedTrade::openRate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenQuoteID"), "openQuoteId", &Model::fieldValue<QByteArray, &ClosedTrade::openQuoteId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::openQuoteId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenTime"), "openTime", &Model::fieldValue<QDateTime, &ClosedTrade::openTime>, &Model::fieldDiffers<QDateTime, &ClosedTrade::openTime>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderID"), "openOrderId", &Model::fieldValue<QByteArray, &ClosedTrade::openOrderId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::openOrderId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderReqID"), "openOrderReqId", &Model::fieldValue<QByteArray, &ClosedTrade::openOrderReqId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::openOrderReqId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderRequestTXT"), "openOrderRequestTxt", &Model::fieldValue<QByteArray, &ClosedTrade::openOrderRequestTxt>, &Model::fieldDiffers<QByteArray, &ClosedTrade::openOrderRequestTxt>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderPartie"), "openOrderParties", &Model::fieldValue<QByteArray, &ClosedTrade::openOrderParties>, &Model::fieldDiffers<QByteArray, &ClosedTrade::openOrderParties>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseRate"), "closeRate", &Model::fieldValue<double, &ClosedTrade::closeRate>, &Model::fieldDiffers<double, &ClosedTrade::closeRate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseQuoteID"), "closeQuoteId", &Model::fieldValue<QByteArray, &ClosedTrade::closeQuoteId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::closeQuoteId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseTime"), "closeTime", &Model::fieldValue<QDateTime, &ClosedTrade::closeTime>, &Model::fieldDiffers<QDateTime, &ClosedTrade::closeTime>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseOrderID"), "closeOrderId", &Model::fieldValue<QByteArray, &ClosedTrade::closeOrderId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::closeOrderId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseOrderReqID"), "closeOrderReqId", &Model::fieldValue<QByteArray, &ClosedTrade::closeOrderReqId>, &Model::fieldDiffers<QByteArray, &ClosedTrade::closeOrderReqId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseOrderRequestTXT"), "closeOrderRequestTxt", &Model::fieldValue<QByteArray, &ClosedTrade::closeOrderRequestTxt>, &Model::fieldDiffers<QByteArray, &ClosedTrade::closeOrderRequestTxt>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "CloseOrderParties"), "closeOrderParties", &Model::fieldValue<QByteArray, &ClosedTrade::closeOrderParties>, &Model::fieldDiffers<QByteArray, &ClosedTrade::closeOrderParties>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradeIDOrigin"), "tradeIdOrigin", &Model::fieldValue<QByteArray, &ClosedTrade::tradeIdOrigin>, &Model::fieldDiffers<QByteArray, &ClosedTrade::tradeIdOrigin>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradeIDRemain"), "tradeIdRemain", &Model::fieldValue<QByteArray, &ClosedTrade::tradeIdRemain>, &Model::fieldDiffers<QByteArray, &ClosedTrade::tradeIdRemain>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ValueDate"), "valueDate", &Model::fieldValue<QByteArray, &ClosedTrade::valueDate>, &Model::fieldDiffers<QByteArray, &ClosedTrade::valueDate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PL"), "pl", &Model::fieldValue<double, &ClosedTrade::pl>, &Model::fieldDiffers<double, &ClosedTrade::pl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Instrument"), "instrument", &Model::fieldValue<QByteArray, &ClosedTrade::instrument>, &Model::fieldDiffers<QByteArray, &ClosedTrade::instrument>, 129},
};

} // namespace

// The 29 is the number of entries in columns, Instrument at 28 being the last. It is not computed
// from the array, so it must be changed by hand with the table.
ClosedTradeTableProxyModel::ClosedTradeTableProxyModel(QObject *parent)
    : Model(columns, 29, 28, parent)
{
}

// Reads the column that also serves as the row id, since rowIdOf returns the trade id. Like the
// other QVariant getters it leaves the row argument to cell and only picks the column and the
// conversion.
QString ClosedTradeTableProxyModel::tradeId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

// Does not identify a row: records are keyed by trade id, so several rows may carry the same
// account id.
QString ClosedTradeTableProxyModel::accountId(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toString();
}

QString ClosedTradeTableProxyModel::accountName(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toString();
}

QString ClosedTradeTableProxyModel::accountKind(QVariant rowIndex) const
{
    return cell(rowIndex, 3).toString();
}

QString ClosedTradeTableProxyModel::offerId(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toString();
}

// The record holds the amount as qint32, so toInt returns it without rounding. A variant without a
// number gives 0.
int ClosedTradeTableProxyModel::amount(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toInt();
}

QString ClosedTradeTableProxyModel::buySell(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toString();
}

// Reads its own field in column 7, apart from pl in column 27. Neither is worked out from the
// other, nor from the rates, here; both are shown as the record delivers them.
double ClosedTradeTableProxyModel::grossPl(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toDouble();
}

double ClosedTradeTableProxyModel::commission(QVariant rowIndex) const
{
    return cell(rowIndex, 8).toDouble();
}

double ClosedTradeTableProxyModel::rolloverInterest(QVariant rowIndex) const
{
    return cell(rowIndex, 9).toDouble();
}

// Starts the block about the opening side, columns 10 to 16: rate, quote id, time, order id,
// request id, request text and parties.
double ClosedTradeTableProxyModel::openRate(QVariant rowIndex) const
{
    return cell(rowIndex, 10).toDouble();
}

QString ClosedTradeTableProxyModel::openQuoteId(QVariant rowIndex) const
{
    return cell(rowIndex, 11).toString();
}

// Gives a null QDateTime when the record has no opening time, so check isNull or isValid before
// doing date arithmetic.
QDateTime ClosedTradeTableProxyModel::openTime(QVariant rowIndex) const
{
    return cell(rowIndex, 12).toDateTime();
}

QString ClosedTradeTableProxyModel::openOrderId(QVariant rowIndex) const
{
    return cell(rowIndex, 13).toString();
}

QString ClosedTradeTableProxyModel::openOrderReqId(QVariant rowIndex) const
{
    return cell(rowIndex, 14).toString();
}

QString ClosedTradeTableProxyModel::openOrderRequestTxt(QVariant rowIndex) const
{
    return cell(rowIndex, 15).toString();
}

QString ClosedTradeTableProxyModel::openOrderParties(QVariant rowIndex) const
{
    return cell(rowIndex, 16).toString();
}

// Starts the closing block, columns 17 to 23, in the same order as the opening one. A closing
// column is therefore its opening counterpart plus 7: OpenRate 10 and CloseRate 17, OpenTime 12
// and CloseTime 19, OpenOrderParties 16 and CloseOrderParties 23.
double ClosedTradeTableProxyModel::closeRate(QVariant rowIndex) const
{
    return cell(rowIndex, 17).toDouble();
}

QString ClosedTradeTableProxyModel::closeQuoteId(QVariant rowIndex) const
{
    return cell(rowIndex, 18).toString();
}

QDateTime ClosedTradeTableProxyModel::closeTime(QVariant rowIndex) const
{
    return cell(rowIndex, 19).toDateTime();
}

QString ClosedTradeTableProxyModel::closeOrderId(QVariant rowIndex) const
{
    return cell(rowIndex, 20).toString();
}

QString ClosedTradeTableProxyModel::closeOrderReqId(QVariant rowIndex) const
{
    return cell(rowIndex, 21).toString();
}

QString ClosedTradeTableProxyModel::closeOrderRequestTxt(QVariant rowIndex) const
{
    return cell(rowIndex, 22).toString();
}

QString ClosedTradeTableProxyModel::closeOrderParties(QVariant rowIndex) const
{
    return cell(rowIndex, 23).toString();
}

// This and the next getter return ids of other trades as text only; no row is looked up for them.
QString ClosedTradeTableProxyModel::tradeIdOrigin(QVariant rowIndex) const
{
    return cell(rowIndex, 24).toString();
}

QString ClosedTradeTableProxyModel::tradeIdRemain(QVariant rowIndex) const
{
    return cell(rowIndex, 25).toString();
}

// Returns text, unlike openTime and closeTime, because the record keeps the value date as bytes
// and not as a QDateTime. A caller that needs a date has to parse it.
QString ClosedTradeTableProxyModel::valueDate(QVariant rowIndex) const
{
    return cell(rowIndex, 26).toString();
}

// Last column with a getter; Instrument in column 28 has none in either set and is read through
// the model's data.
double ClosedTradeTableProxyModel::pl(QVariant rowIndex) const
{
    return cell(rowIndex, 27).toDouble();
}

// Compares the raw bytes of the BuySell column with exactly "B". Lower case "b", a longer text
// such as "Buy", and an empty value all give false, so false means "not marked B" and does not
// prove a sell. Use buySell to tell these cases apart.
bool ClosedTradeTableProxyModel::isBuy(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toByteArray() == "B";
}

// First of the QModelIndex overloads, which read through cellAt with the same column numbers as
// the set above. They cover the texts, the two times and isBuy; amounts, rates and profit figures
// are offered only through the QVariant set. They are not marked invokable in the way the script
// getters of the accounts model are declared, so treat them as C++ calls.
QString ClosedTradeTableProxyModel::tradeId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QString ClosedTradeTableProxyModel::accountId(const QModelIndex &index) const
{
    return cellAt(index, 1).toString();
}

QString ClosedTradeTableProxyModel::accountName(const QModelIndex &index) const
{
    return cellAt(index, 2).toString();
}

QString ClosedTradeTableProxyModel::accountKind(const QModelIndex &index) const
{
    return cellAt(index, 3).toString();
}

QString ClosedTradeTableProxyModel::offerId(const QModelIndex &index) const
{
    return cellAt(index, 4).toString();
}

QString ClosedTradeTableProxyModel::buySell(const QModelIndex &index) const
{
    return cellAt(index, 6).toString();
}

// The numbers jump from 6 to 11 here because columns 7 to 10 are numeric and have no overload of
// this kind.
QString ClosedTradeTableProxyModel::openQuoteId(const QModelIndex &index) const
{
    return cellAt(index, 11).toString();
}

QDateTime ClosedTradeTableProxyModel::openTime(const QModelIndex &index) const
{
    return cellAt(index, 12).toDateTime();
}

QString ClosedTradeTableProxyModel::openOrderId(const QModelIndex &index) const
{
    return cellAt(index, 13).toString();
}

QString ClosedTradeTableProxyModel::openOrderReqId(const QModelIndex &index) const
{
    return cellAt(index, 14).toString();
}

QString ClosedTradeTableProxyModel::openOrderRequestTxt(const QModelIndex &index) const
{
    return cellAt(index, 15).toString();
}

QString ClosedTradeTableProxyModel::openOrderParties(const QModelIndex &index) const
{
    return cellAt(index, 16).toString();
}

// Column 17, the closing rate, is skipped for the same reason, so this set goes on at 18.
QString ClosedTradeTableProxyModel::closeQuoteId(const QModelIndex &index) const
{
    return cellAt(index, 18).toString();
}

QDateTime ClosedTradeTableProxyModel::closeTime(const QModelIndex &index) const
{
    return cellAt(index, 19).toDateTime();
}

QString ClosedTradeTableProxyModel::closeOrderId(const QModelIndex &index) const
{
    return cellAt(index, 20).toString();
}

QString ClosedTradeTableProxyModel::closeOrderReqId(const QModelIndex &index) const
{
    return cellAt(index, 21).toString();
}

QString ClosedTradeTableProxyModel::closeOrderRequestTxt(const QModelIndex &index) const
{
    return cellAt(index, 22).toString();
}

QString ClosedTradeTableProxyModel::closeOrderParties(const QModelIndex &index) const
{
    return cellAt(index, 23).toString();
}

QString ClosedTradeTableProxyModel::tradeIdOrigin(const QModelIndex &index) const
{
    return cellAt(index, 24).toString();
}

QString ClosedTradeTableProxyModel::tradeIdRemain(const QModelIndex &index) const
{
    return cellAt(index, 25).toString();
}

QString ClosedTradeTableProxyModel::valueDate(const QModelIndex &index) const
{
    return cellAt(index, 26).toString();
}

// Must keep the same column and the same "B" test as the QVariant overload, or scripts and C++
// callers would disagree about the side of one trade.
bool ClosedTradeTableProxyModel::isBuy(const QModelIndex &index) const
{
    return cellAt(index, 6).toByteArray() == "B";
}

// The record arrives as a complete value, with its instrument already filled in by the sender;
// nothing is looked up or completed on the way to the base.
void ClosedTradeTableProxyModel::slotInsert(haverlund::brokerconnect::ClosedTrade record)
{
    insertRecord(record);
}

// Expects a whole record as well, not just the changed fields: a member left unset carries its
// default, such as 0.0 or an empty text.
void ClosedTradeTableProxyModel::slotUpdate(haverlund::brokerconnect::ClosedTrade record)
{
    updateRecord(record);
}

// The row id is the trade id, in the same bytes as in the record; an order id or account id is not
// a key here.
void ClosedTradeTableProxyModel::slotDelete(QByteArray rowID)
{
    deleteRecord(rowID);
}

// Has no parameters, so a signal of any signature can be connected to it.
void ClosedTradeTableProxyModel::reset()
{
    resetRecords();
}
