/*
 * Turns Order records into a table model: the base class template keeps the rows, while the code
 * here supplies the column list and named access to single cells. A getter asks the base class for
 * the cell of a fixed column and converts the QVariant it receives to its own return type. Getters
 * come in two forms, one taking the row as a QVariant and one taking a model index. The slots at
 * the end hand incoming records and deletions to the base class, with the order id as the key of a
 * row.
 */
#include "tables/OrderTableProxyModel.h"

using haverlund::brokerconnect::Order;

namespace {

using Model = RecordTableModel<Order>;

// An entry's position is its column number, counted from 0, so Type is 13, ContingencyType 25 and
// WorkingIndicator 29. The getters below and OrderTableFilterProxyModel use these numbers as
// literals: an entry put in the middle shifts all later ones without a compile error. Both
// accessors of an entry have to name the same field. A template type that differs from the one
// declared in Order does not compile, but a wrong field of the right type does.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OrderID"), "orderId", &Model::fieldValue<QByteArray, &Order::orderId>, &Model::fieldDiffers<QByteArray, &Order::orderId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "RequestID"), "requestId", &Model::fieldValue<QByteArray, &Order::requestId>, &Model::fieldDiffers<QByteArray, &Order::requestId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Rate"), "rate", &Model::fieldValue<double, &Order::rate>, &Model::fieldDiffers<double, &Order::rate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ExecutionRate"), "executionRate", &Model::fieldValue<double, &Order::executionRate>, &Model::fieldDiffers<double, &Order::executionRate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "RateMin"), "rateMin", &Model::fieldValue<double, &Order::rateMin>, &Model::fieldDiffers<double, &Order::rateMin>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "RateMax"), "rateMax", &Model::fieldValue<double, &Order::rateMax>, &Model::fieldDiffers<double, &Order::rateMax>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TradeID"), "tradeId", &Model::fieldValue<QByteArray, &Order::tradeId>, &Model::fieldDiffers<QByteArray, &Order::tradeId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountID"), "accountId", &Model::fieldValue<QByteArray, &Order::accountId>, &Model::fieldDiffers<QByteArray, &Order::accountId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountName"), "accountName", &Model::fieldValue<QByteArray, &Order::accountName>, &Model::fieldDiffers<QByteArray, &Order::accountName>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OfferID"), "offerId", &Model::fieldValue<QByteArray, &Order::offerId>, &Model::fieldDiffers<QByteArray, &Order::offerId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "NetQuantity"), "netQuantity", &Model::fieldValue<bool, &Order::netQuantity>, &Model::fieldDiffers<bool, &Order::netQuantity>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuySell"), "buySell", &Model::fieldValue<QByteArray, &Order::buySell>, &Model::fieldDiffers<QByteArray, &Order::buySell>, 132},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Stage"), "stage", &Model::fieldValue<QByteArray, &Order::stage>, &Model::fieldDiffers<QByteArray, &Order::stage>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Type"), "type", &Model::fieldValue<QByteArray, &Order::type>, &Model::fieldDiffers<QByteArray, &Order::type>, 132},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Status"), "status", &Model::fieldValue<QByteArray, &Order::status>, &Model::fieldDiffers<QByteArray, &Order::status>, 132},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "StatusTime"), "statusTime", &Model::fieldValue<QDateTime, &Order::statusTime>, &Model::fieldDiffers<QDateTime, &Order::statusTime>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Amount"), "amount", &Model::fieldValue<qint32, &Order::amount>, &Model::fieldDiffers<qint32, &Order::amount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Lifetime"), "lifetime", &Model::fieldValue<double, &Order::lifetime>, &Model::fieldDiffers<double, &Order::lifetime>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AtMarket"), "atMarket", &Model::fieldValue<double, &Order::atMarket>, &Model::fieldDiffers<double, &Order::atMarket>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TrailStep"), "trailStep", &Model::fieldValue<qint32, &Order::trailStep>, &Model::fieldDiffers<qint32, &Order::trailStep>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TrailRate"), "trailRate", &Model::fieldValue<double, &Order::trailRate>, &Model::fieldDiffers<double, &Order::trailRate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "TimeInForce"), "timeInForce", &Model::fieldValue<QByteArray, &Order::timeInForce>, &Model::fieldDiffers<QByteArray, &Order::timeInForce>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountKind"), "accountKind", &Model::fieldValue<QByteArray, &Order::accountKind>, &Model::fieldDiffers<QByteArray, &Order::accountKind>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "RequestTXT"), "requestTxt", &Model::fieldValue<QByteArray, &Order::requestTxt>, &Model::fieldDiffers<QByteArray, &Order::requestTxt>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ContingentOrderID"), "contingentOrderId", &Model::fieldValue<QByteArray, &Order::contingentOrderId>, &Model::fieldDiffers<QByteArray, &Order::contingentOrderId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ContingencyType"), "contingencyType", &Model::fieldValue<qint32, &Order::contingencyType>, &Model::fieldDiffers<qint32, &Order::contingencyType>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PrimaryID"), "primaryId", &Model::fieldValue<QByteArray, &Order::primaryId>, &Model::fieldDiffers<QByteArray, &Order::primaryId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OriginAmount"), "originAmount", &Model::fieldValue<qint32, &Order::originAmount>, &Model::fieldDiffers<qint32, &Order::originAmount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "FilledAmount"), "filledAmount", &Model::fieldValue<qint32, &Order::filledAmount>, &Model::fieldDiffers<qint32, &Order::filledAmount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "WorkingIndicator"), "workingIndicator", &Model::fieldValue<bool, &Order::workingIndicator>, &Model::fieldDiffers<bool, &Order::workingIndicator>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PegType"), "pegType", &Model::fieldValue<QByteArray, &Order::pegType>, &Model::fieldDiffers<QByteArray, &Order::pegType>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "PegOffset"), "pegOffset", &Model::fieldValue<double, &Order::pegOffset>, &Model::fieldDiffers<double, &Order::pegOffset>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ExpireDate"), "expireDate", &Model::fieldValue<QDateTime, &Order::expireDate>, &Model::fieldDiffers<QDateTime, &Order::expireDate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ValueDate"), "valueDate", &Model::fieldValue<QByteArray, &Order::valueDate>, &Model::fieldDiffers<QByteArray, &Order::valueDate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Parties"), "parties", &Model::fieldValue<QByteArray, &Order::parties>, &Model::fieldDiffers<QByteArray, &Order::parties>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Stop"), "stop", &Model::fieldValue<double, &Order::stop>, &Model::fieldDiffers<double, &Order::stop>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Limit"), "limit", &Model::fieldValue<double, &Order::limit>, &Model::fieldDiffers<double, &Order::limit>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "StopTrailStep"), "stopTrailStep", &Model::fieldValue<qint32, &Order::stopTrailStep>, &Model::fieldDiffers<qint32, &Order::stopTrailStep>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "StopTrailRate"), "stopTrailRate", &Model::fieldValue<double, &Order::stopTrailRate>, &Model::fieldDiffers<double, &Order::stopTrailRate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Instrument"), "instrument", &Model::fieldValue<QByteArray, &Order::instrument>, &Model::fieldDiffers<QByteArray, &Order::instrument>, 129},
};

} // namespace

// 40 is the length of the list above, and 39 counts the entries before Instrument, the one field
// that is filled from the offer store instead of the order row. Both numbers have to follow a
// change of the list.
OrderTableProxyModel::OrderTableProxyModel(QObject *parent)
    : Model(columns, 40, 39, parent)
{
}

// An empty QVariant from cell() converts to the default of the result type: an empty string, 0,
// false or a null date. Callers of these getters therefore cannot tell a missing cell from one
// that holds such a value.
QString OrderTableProxyModel::orderId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

QString OrderTableProxyModel::requestId(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toString();
}

// A rate of 0.0 is also what Order starts with, so zero may mean that no rate was set. The same
// goes for the execution, minimum and maximum rates below.
double OrderTableProxyModel::rate(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toDouble();
}

double OrderTableProxyModel::executionRate(QVariant rowIndex) const
{
    return cell(rowIndex, 3).toDouble();
}

double OrderTableProxyModel::rateMin(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toDouble();
}

double OrderTableProxyModel::rateMax(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toDouble();
}

QString OrderTableProxyModel::tradeId(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toString();
}

QString OrderTableProxyModel::accountId(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toString();
}

QString OrderTableProxyModel::accountName(QVariant rowIndex) const
{
    return cell(rowIndex, 8).toString();
}

// The id comes back as a QString, the type that OfferTableProxyModel::findRowByOfferId() and
// instrumentByOfferId() take.
QString OrderTableProxyModel::offerId(QVariant rowIndex) const
{
    return cell(rowIndex, 9).toString();
}

bool OrderTableProxyModel::netQuantity(QVariant rowIndex) const
{
    return cell(rowIndex, 10).toBool();
}

// Gives the code as text; isBuy() below reads the same column and answers the question directly.
QString OrderTableProxyModel::buySell(QVariant rowIndex) const
{
    return cell(rowIndex, 11).toString();
}

QString OrderTableProxyModel::stage(QVariant rowIndex) const
{
    return cell(rowIndex, 12).toString();
}

// OrderTableFilterProxyModel tests this column for the codes S, L and ST and hides such rows. It
// reads the source model's cell itself, so changing this getter does not change the filter.
QString OrderTableProxyModel::type(QVariant rowIndex) const
{
    return cell(rowIndex, 13).toString();
}

QString OrderTableProxyModel::status(QVariant rowIndex) const
{
    return cell(rowIndex, 14).toString();
}

// The field is a QDateTime but leaves here as text: QVariant writes it in ISO 8601 form, and a
// null date becomes an empty string. expireDate() returns the date itself instead.
QString OrderTableProxyModel::statusTime(QVariant rowIndex) const
{
    return cell(rowIndex, 15).toString();
}

int OrderTableProxyModel::amount(QVariant rowIndex) const
{
    return cell(rowIndex, 16).toInt();
}

// The record holds a double; toInt() rounds it to the nearest whole number, so 2.6 comes back as
// 3.
int OrderTableProxyModel::lifetime(QVariant rowIndex) const
{
    return cell(rowIndex, 17).toInt();
}

double OrderTableProxyModel::atMarket(QVariant rowIndex) const
{
    return cell(rowIndex, 18).toDouble();
}

// Columns 19 and 20 hold the order's own trail step and trail rate. Columns 37 and 38 hold a
// second pair with the same types, read by stopTrailStep() and stopTrailRate(), so swapping the
// numbers would go unnoticed by the compiler.
int OrderTableProxyModel::trailStep(QVariant rowIndex) const
{
    return cell(rowIndex, 19).toInt();
}

double OrderTableProxyModel::trailRate(QVariant rowIndex) const
{
    return cell(rowIndex, 20).toDouble();
}

QString OrderTableProxyModel::timeInForce(QVariant rowIndex) const
{
    return cell(rowIndex, 21).toString();
}

QString OrderTableProxyModel::accountKind(QVariant rowIndex) const
{
    return cell(rowIndex, 22).toString();
}

QString OrderTableProxyModel::requestTxt(QVariant rowIndex) const
{
    return cell(rowIndex, 23).toString();
}

// Three neighbouring columns belong to contingent orders and differ in kind: 24 is an id given as
// text, 25 a number for the type, and 26 again an id.
QString OrderTableProxyModel::contingentOrderId(QVariant rowIndex) const
{
    return cell(rowIndex, 24).toString();
}

// The value 3 matters elsewhere: for such orders OrderTableFilterProxyModel looks at the working
// indicator in column 29. An empty cell converts to 0 and so never counts as 3.
int OrderTableProxyModel::contingencyType(QVariant rowIndex) const
{
    return cell(rowIndex, 25).toInt();
}

QString OrderTableProxyModel::primaryId(QVariant rowIndex) const
{
    return cell(rowIndex, 26).toString();
}

// Original amount, filled amount and the amount of column 16 are separate fields delivered with
// the order; none is worked out from the others here.
int OrderTableProxyModel::originAmount(QVariant rowIndex) const
{
    return cell(rowIndex, 27).toInt();
}

int OrderTableProxyModel::filledAmount(QVariant rowIndex) const
{
    return cell(rowIndex, 28).toInt();
}

// The column holds a real bool, so toBool() has no text such as "Y" or "N" to interpret.
bool OrderTableProxyModel::workingIndicator(QVariant rowIndex) const
{
    return cell(rowIndex, 29).toBool();
}

QString OrderTableProxyModel::pegType(QVariant rowIndex) const
{
    return cell(rowIndex, 30).toString();
}

double OrderTableProxyModel::pegOffset(QVariant rowIndex) const
{
    return cell(rowIndex, 31).toDouble();
}

// A null date means that the order came without one; test the result with isValid() before
// calculating with it.
QDateTime OrderTableProxyModel::expireDate(QVariant rowIndex) const
{
    return cell(rowIndex, 32).toDateTime();
}

// Unlike the expiry date in column 32, this field is kept as the bytes delivered and is not
// parsed, so the getter returns text and makes no promise about its format.
QString OrderTableProxyModel::valueDate(QVariant rowIndex) const
{
    return cell(rowIndex, 33).toString();
}

QString OrderTableProxyModel::parties(QVariant rowIndex) const
{
    return cell(rowIndex, 34).toString();
}

// Stop and Limit are prices in the order's own record, in columns 35 and 36; 0.0 is their initial
// value, so a zero does not prove that a level was set.
double OrderTableProxyModel::stop(QVariant rowIndex) const
{
    return cell(rowIndex, 35).toDouble();
}

double OrderTableProxyModel::limit(QVariant rowIndex) const
{
    return cell(rowIndex, 36).toDouble();
}

int OrderTableProxyModel::stopTrailStep(QVariant rowIndex) const
{
    return cell(rowIndex, 37).toInt();
}

double OrderTableProxyModel::stopTrailRate(QVariant rowIndex) const
{
    return cell(rowIndex, 38).toDouble();
}

// Compares the raw bytes with exactly "B", so a lower-case letter or an empty cell gives false. A
// false result therefore does not prove that the order is a sale.
bool OrderTableProxyModel::isBuy(QVariant rowIndex) const
{
    return cell(rowIndex, 11).toByteArray() == "B";
}

// From here on the getters take a model index. The column is fixed by the getter, so the index
// serves to point at the row, and code that holds an index need not pass a row number in a
// QVariant.
QString OrderTableProxyModel::orderId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QString OrderTableProxyModel::requestId(const QModelIndex &index) const
{
    return cellAt(index, 1).toString();
}

QString OrderTableProxyModel::tradeId(const QModelIndex &index) const
{
    return cellAt(index, 6).toString();
}

QString OrderTableProxyModel::accountId(const QModelIndex &index) const
{
    return cellAt(index, 7).toString();
}

QString OrderTableProxyModel::accountName(const QModelIndex &index) const
{
    return cellAt(index, 8).toString();
}

QString OrderTableProxyModel::offerId(const QModelIndex &index) const
{
    return cellAt(index, 9).toString();
}

QString OrderTableProxyModel::buySell(const QModelIndex &index) const
{
    return cellAt(index, 11).toString();
}

QString OrderTableProxyModel::stage(const QModelIndex &index) const
{
    return cellAt(index, 12).toString();
}

// Reads the same column 13 as the row form above; if the list changes, both overloads have to be
// renumbered together.
QString OrderTableProxyModel::type(const QModelIndex &index) const
{
    return cellAt(index, 13).toString();
}

QString OrderTableProxyModel::status(const QModelIndex &index) const
{
    return cellAt(index, 14).toString();
}

// Text again, as in the row form: a caller that wants to compare or sort times as dates has to
// parse the ISO string.
QString OrderTableProxyModel::statusTime(const QModelIndex &index) const
{
    return cellAt(index, 15).toString();
}

QString OrderTableProxyModel::timeInForce(const QModelIndex &index) const
{
    return cellAt(index, 21).toString();
}

QString OrderTableProxyModel::accountKind(const QModelIndex &index) const
{
    return cellAt(index, 22).toString();
}

QString OrderTableProxyModel::requestTxt(const QModelIndex &index) const
{
    return cellAt(index, 23).toString();
}

QString OrderTableProxyModel::contingentOrderId(const QModelIndex &index) const
{
    return cellAt(index, 24).toString();
}

QString OrderTableProxyModel::primaryId(const QModelIndex &index) const
{
    return cellAt(index, 26).toString();
}

QString OrderTableProxyModel::pegType(const QModelIndex &index) const
{
    return cellAt(index, 30).toString();
}

// The one getter in this group that returns a date instead of text, with a null QDateTime when the
// order has none.
QDateTime OrderTableProxyModel::expireDate(const QModelIndex &index) const
{
    return cellAt(index, 32).toDateTime();
}

QString OrderTableProxyModel::valueDate(const QModelIndex &index) const
{
    return cellAt(index, 33).toString();
}

QString OrderTableProxyModel::parties(const QModelIndex &index) const
{
    return cellAt(index, 34).toString();
}

// rowIdOf() makes orderId the key of the row, so the record has to carry its id before it is
// handed over.
void OrderTableProxyModel::slotInsert(haverlund::brokerconnect::Order record)
{
    insertRecord(record);
}

// The record is passed on whole. Nothing in Order marks a field as not supplied, so one left at
// its default, such as a rate of 0.0, looks like a delivered value; fill in all fields, not just
// the changed ones.
void OrderTableProxyModel::slotUpdate(haverlund::brokerconnect::Order record)
{
    updateRecord(record);
}

// Expects the order id in the same bytes as Order::orderId, not a row number or a trade id.
void OrderTableProxyModel::slotDelete(QByteArray rowID)
{
    deleteRecord(rowID);
}

void OrderTableProxyModel::reset()
{
    resetRecords();
}
