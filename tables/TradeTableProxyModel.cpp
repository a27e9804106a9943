/*
 * Describes the columns of the open trades and gives typed access to their cells. Each entry of
 * the column table ties a header text and a name to one Trade member, and the base model is built
 * on these entries. The getters read a cell by a fixed column number and convert it, while the
 * slots pass inserted, changed and deleted records on to the base. The column numbers are shared
 * knowledge: the table, the getters, the tooltip in data and the pane that shows the model all
 * depend on them.
 */
#include "tables/TradeTableProxyModel.h"

using haverlund::brokerconnect::Trade;

namespace {

using Model = RecordTableModel<Trade>;

// An entry's position is its column number: trade id is 0, offer id 4, close 21, instrument 24.
// The getters below and the delegates, hidden columns and click handling of the trade pane use
// these numbers, so a column put in the middle would shift every number after it. Both function
// pointers of an entry have to name the same member, or the cell would show one field while
// another is compared. QT_TRANSLATE_NOOP only marks the header text for translation; the array
// holds the text as written.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradeID"), "tradeId", &Model::fieldValue<QByteArray, &Trade::tradeId>, &Model::fieldDiffers<QByteArray, &Trade::tradeId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountID"), "accountId", &Model::fieldValue<QByteArray, &Trade::accountId>, &Model::fieldDiffers<QByteArray, &Trade::accountId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountName"), "accountName", &Model::fieldValue<QByteArray, &Trade::accountName>, &Model::fieldDiffers<QByteArray, &Trade::accountName>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountKind"), "accountKind", &Model::fieldValue<QByteArray, &Trade::accountKind>, &Model::fieldDiffers<QByteArray, &Trade::accountKind>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OfferID"), "offerId", &Model::fieldValue<QByteArray, &Trade::offerId>, &Model::fieldDiffers<QByteArray, &Trade::offerId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Amount"), "amount", &Model::fieldValue<qint32, &Trade::amount>, &Model::fieldDiffers<qint32, &Trade::amount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuySell"), "buySell", &Model::fieldValue<QByteArray, &Trade::buySell>, &Model::fieldDiffers<QByteArray, &Trade::buySell>, 132},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenRate"), "openRate", &Model::fieldValue<double, &Trade::openRate>, &Model::fieldDiffers<double, &Trade::openRate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenTime"), "openTime", &Model::fieldValue<QDateTime, &Trade::openTime>, &Model::fieldDiffers<QDateTime, &Trade::openTime>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenQuoteID"), "openQuoteId", &Model::fieldValue<QByteArray, &Trade::openQuoteId>, &Model::fieldDiffers<QByteArray, &Trade::openQuoteId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderID"), "openOrderId", &Model::fieldValue<QByteArray, &Trade::openOrderId>, &Model::fieldDiffers<QByteArray, &Trade::openOrderId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderReqID"), "openOrderReqId", &Model::fieldValue<QByteArray, &Trade::openOrderReqId>, &Model::fieldDiffers<QByteArray, &Trade::openOrderReqId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OpenOrderRequestTXT"), "openOrderRequestTxt", &Model::fieldValue<QByteArray, &Trade::openOrderRequestTxt>, &Model::fieldDiffers<QByteArray, &Trade::openOrderRequestTxt>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Commission"), "commission", &Model::fieldValue<double, &Trade::commission>, &Model::fieldDiffers<double, &Trade::commission>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "RolloverInterest"), "rolloverInterest", &Model::fieldValue<double, &Trade::rolloverInterest>, &Model::fieldDiffers<double, &Trade::rolloverInterest>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradeIDOrigin"), "tradeIdOrigin", &Model::fieldValue<QByteArray, &Trade::tradeIdOrigin>, &Model::fieldDiffers<QByteArray, &Trade::tradeIdOrigin>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "UsedMargin"), "usedMargin", &Model::fieldValue<double, &Trade::usedMargin>, &Model::fieldDiffers<double, &Trade::usedMargin>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ValueDate"), "valueDate", &Model::fieldValue<QByteArray, &Trade::valueDate>, &Model::fieldDiffers<QByteArray, &Trade::valueDate>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Parties"), "parties", &Model::fieldValue<QByteArray, &Trade::parties>, &Model::fieldDiffers<QByteArray, &Trade::parties>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PL"), "pl", &Model::fieldValue<double, &Trade::pl>, &Model::fieldDiffers<double, &Trade::pl>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "GrossPL"), "grossPl", &Model::fieldValue<double, &Trade::grossPl>, &Model::fieldDiffers<double, &Trade::grossPl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Close"), "close", &Model::fieldValue<double, &Trade::close>, &Model::fieldDiffers<double, &Trade::close>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Stop"), "stop", &Model::fieldValue<double, &Trade::stop>, &Model::fieldDiffers<double, &Trade::stop>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Limit"), "limit", &Model::fieldValue<double, &Trade::limit>, &Model::fieldDiffers<double, &Trade::limit>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Instrument"), "instrument", &Model::fieldValue<QByteArray, &Trade::instrument>, &Model::fieldDiffers<QByteArray, &Trade::instrument>, 129},
};

} // namespace

// 25 is the number of entries in the array above and has to grow with it. The array has static
// storage, so it outlives every model built on it.
TradeTableProxyModel::TradeTableProxyModel(QObject *parent)
    : Model(columns, 25, 24, parent)
{
}

// Answers tooltips itself and leaves all other roles to the base. Only the close column has a
// tooltip, because a click on that cell in the trade pane closes the trade. A tooltip request
// never reaches the base, not even for a column without a text.
QVariant TradeTableProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole) {
        // An index kept from before rows were removed can point past the end, so the row is
        // checked too: with 3 rows, row 3 is already outside.
        if (!index.isValid() || index.row() >= rowCount())
            return QVariant();
        switch (index.column()) {
        case 21:
            // The translation is looked up at each request, so a change of language shows in the
            // next tooltip.
            return QCoreApplication::translate("TradeTableProxyModel", "Close at Market");
        default:
            return QVariant();
        }
    }
    return Model::data(index, role);
}

// The getters from here to isBuy take the row as a QVariant and name their column by number. The
// conversion at the end turns an invalid variant into an empty string, 0 or a null date, so a 0
// alone does not tell a missing value from a real one.
QString TradeTableProxyModel::tradeId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

QString TradeTableProxyModel::accountId(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toString();
}

QString TradeTableProxyModel::accountName(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toString();
}

QString TradeTableProxyModel::accountKind(QVariant rowIndex) const
{
    return cell(rowIndex, 3).toString();
}

QString TradeTableProxyModel::offerId(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toString();
}

int TradeTableProxyModel::amount(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toInt();
}

QString TradeTableProxyModel::buySell(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toString();
}

// The full double comes back; the instrument's digits are applied only by the delegate in the
// trade pane.
double TradeTableProxyModel::openRate(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toDouble();
}

// A trade without an open time gives a null QDateTime, so test isValid before formatting the
// result.
QDateTime TradeTableProxyModel::openTime(QVariant rowIndex) const
{
    return cell(rowIndex, 8).toDateTime();
}

QString TradeTableProxyModel::openQuoteId(QVariant rowIndex) const
{
    return cell(rowIndex, 9).toString();
}

QString TradeTableProxyModel::openOrderId(QVariant rowIndex) const
{
    return cell(rowIndex, 10).toString();
}

QString TradeTableProxyModel::openOrderReqId(QVariant rowIndex) const
{
    return cell(rowIndex, 11).toString();
}

QString TradeTableProxyModel::openOrderRequestTxt(QVariant rowIndex) const
{
    return cell(rowIndex, 12).toString();
}

double TradeTableProxyModel::commission(QVariant rowIndex) const
{
    return cell(rowIndex, 13).toDouble();
}

double TradeTableProxyModel::rolloverInterest(QVariant rowIndex) const
{
    return cell(rowIndex, 14).toDouble();
}

QString TradeTableProxyModel::tradeIdOrigin(QVariant rowIndex) const
{
    return cell(rowIndex, 15).toString();
}

double TradeTableProxyModel::usedMargin(QVariant rowIndex) const
{
    return cell(rowIndex, 16).toDouble();
}

QString TradeTableProxyModel::valueDate(QVariant rowIndex) const
{
    return cell(rowIndex, 17).toString();
}

QString TradeTableProxyModel::parties(QVariant rowIndex) const
{
    return cell(rowIndex, 18).toString();
}

// Column 19, easily mixed up with gross PL in column 20: the trade pane hides this one and shows
// the other.
double TradeTableProxyModel::pl(QVariant rowIndex) const
{
    return cell(rowIndex, 19).toDouble();
}

double TradeTableProxyModel::grossPl(QVariant rowIndex) const
{
    return cell(rowIndex, 20).toDouble();
}

// Only reads the value in column 21, the column that the trade pane draws as a button. Closing a
// trade goes through TradeCommands.
double TradeTableProxyModel::close(QVariant rowIndex) const
{
    return cell(rowIndex, 21).toDouble();
}

double TradeTableProxyModel::stop(QVariant rowIndex) const
{
    return cell(rowIndex, 22).toDouble();
}

double TradeTableProxyModel::limit(QVariant rowIndex) const
{
    return cell(rowIndex, 23).toDouble();
}

// Compares the whole value with a capital B. False stands for anything else, an empty cell as well
// as "S", so it does not prove a sell trade.
bool TradeTableProxyModel::isBuy(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toByteArray() == "B";
}

// From here on the row comes as a QModelIndex. The getter fixes the column, so the index matters
// for its row. This form exists for the text and time columns; amounts, rates and profits have
// only the QVariant form.
QString TradeTableProxyModel::tradeId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QString TradeTableProxyModel::accountId(const QModelIndex &index) const
{
    return cellAt(index, 1).toString();
}

QString TradeTableProxyModel::accountName(const QModelIndex &index) const
{
    return cellAt(index, 2).toString();
}

QString TradeTableProxyModel::accountKind(const QModelIndex &index) const
{
    return cellAt(index, 3).toString();
}

QString TradeTableProxyModel::offerId(const QModelIndex &index) const
{
    return cellAt(index, 4).toString();
}

QString TradeTableProxyModel::buySell(const QModelIndex &index) const
{
    return cellAt(index, 6).toString();
}

QDateTime TradeTableProxyModel::openTime(const QModelIndex &index) const
{
    return cellAt(index, 8).toDateTime();
}

QString TradeTableProxyModel::openQuoteId(const QModelIndex &index) const
{
    return cellAt(index, 9).toString();
}

QString TradeTableProxyModel::openOrderId(const QModelIndex &index) const
{
    return cellAt(index, 10).toString();
}

QString TradeTableProxyModel::openOrderReqId(const QModelIndex &index) const
{
    return cellAt(index, 11).toString();
}

QString TradeTableProxyModel::openOrderRequestTxt(const QModelIndex &index) const
{
    return cellAt(index, 12).toString();
}

QString TradeTableProxyModel::tradeIdOrigin(const QModelIndex &index) const
{
    return cellAt(index, 15).toString();
}

QString TradeTableProxyModel::valueDate(const QModelIndex &index) const
{
    return cellAt(index, 17).toString();
}

QString TradeTableProxyModel::parties(const QModelIndex &index) const
{
    return cellAt(index, 18).toString();
}

// Taking the record by value suits queued connections, which deliver a copy anyway. Its byte
// arrays share their data until one is written to, so the copy stays cheap.
void TradeTableProxyModel::slotInsert(haverlund::brokerconnect::Trade record)
{
    insertRecord(record);
}

// The record carries its own key: the trade id, which rowIdOf returns for a Trade.
void TradeTableProxyModel::slotUpdate(haverlund::brokerconnect::Trade record)
{
    updateRecord(record);
}

// rowID is a trade id, not a row number.
void TradeTableProxyModel::slotDelete(QByteArray rowID)
{
    deleteRecord(rowID);
}

void TradeTableProxyModel::reset()
{
    resetRecords();
}
