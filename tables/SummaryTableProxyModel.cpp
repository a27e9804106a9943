/*
 * Serves summary records as a fourteen-column item model in which a column's number is its
 * position in one static array. Records enter through the slots, which hand them to the
 * RecordTableModel base; values leave through data() for views and through the named getters for
 * scripts. The getters, the tooltips and SummaryTableWidget use literal column numbers, so the
 * array's order binds them together.
 */
#include "tables/SummaryTableProxyModel.h"

using haverlund::brokerconnect::Summary;

namespace {

using Model = RecordTableModel<Summary>;

// An entry put in the middle shifts those after it: one added before buyClose would move that from
// 6 to 7, and buyClose() would read the newcomer. Both function pointers of an entry must name the
// same member with its exact type. QT_TRANSLATE_NOOP only marks the headings and leaves them
// untranslated.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "OfferID"), "offerId", &Model::fieldValue<QByteArray, &Summary::offerId>, &Model::fieldDiffers<QByteArray, &Summary::offerId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "DefaultSortOrder"), "defaultSortOrder", &Model::fieldValue<qint32, &Summary::defaultSortOrder>, &Model::fieldDiffers<qint32, &Summary::defaultSortOrder>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Instrument"), "instrument", &Model::fieldValue<QByteArray, &Summary::instrument>, &Model::fieldDiffers<QByteArray, &Summary::instrument>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "SellNetPL"), "sellNetPl", &Model::fieldValue<double, &Summary::sellNetPl>, &Model::fieldDiffers<double, &Summary::sellNetPl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "SellAmount"), "sellAmount", &Model::fieldValue<double, &Summary::sellAmount>, &Model::fieldDiffers<double, &Summary::sellAmount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "SellAvgOpen"), "sellAvgOpen", &Model::fieldValue<double, &Summary::sellAvgOpen>, &Model::fieldDiffers<double, &Summary::sellAvgOpen>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuyClose"), "buyClose", &Model::fieldValue<double, &Summary::buyClose>, &Model::fieldDiffers<double, &Summary::buyClose>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "SellClose"), "sellClose", &Model::fieldValue<double, &Summary::sellClose>, &Model::fieldDiffers<double, &Summary::sellClose>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuyAvgOpen"), "buyAvgOpen", &Model::fieldValue<double, &Summary::buyAvgOpen>, &Model::fieldDiffers<double, &Summary::buyAvgOpen>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuyAmount"), "buyAmount", &Model::fieldValue<double, &Summary::buyAmount>, &Model::fieldDiffers<double, &Summary::buyAmount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BuyNetPL"), "buyNetPl", &Model::fieldValue<double, &Summary::buyNetPl>, &Model::fieldDiffers<double, &Summary::buyNetPl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Amount"), "amount", &Model::fieldValue<double, &Summary::amount>, &Model::fieldDiffers<double, &Summary::amount>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "GrossPL"), "grossPl", &Model::fieldValue<double, &Summary::grossPl>, &Model::fieldDiffers<double, &Summary::grossPl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "NetPL"), "netPl", &Model::fieldValue<double, &Summary::netPl>, &Model::fieldDiffers<double, &Summary::netPl>, 130},
};

} // namespace

// The counts are literals that do not follow the array's length; a new column means changing them
// and ColumnCount in the header.
SummaryTableProxyModel::SummaryTableProxyModel(QObject *parent)
    : Model(columns, 14, 14, parent)
{
}

QVariant SummaryTableProxyModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole) {
        // isValid() does not compare the row with the model's present size, so an index kept from
        // before a removal is caught by the second test.
        if (!index.isValid() || index.row() >= rowCount())
            return QVariant();
        switch (index.column()) {
        // Short positions are closed by buying, hence the tooltip on the buyClose column. The
        // number must agree with the one SummaryTableWidget::tableClicked tests before it sends
        // the order.
        case 6:
            return QCoreApplication::translate("SummaryTableProxyModel", "Close all Short, at Market");
        case 7:
            return QCoreApplication::translate("SummaryTableProxyModel", "Close all Long, at Market");
        default:
            return QVariant();
        }
    }
    return Model::data(index, role);
}

// The getters rely on QVariant's conversions: an invalid variant becomes an empty string here and
// 0 in the numeric getters, so a caller cannot tell a missing number from a real zero.
QString SummaryTableProxyModel::offerId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

int SummaryTableProxyModel::defaultSortOrder(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toInt();
}

QString SummaryTableProxyModel::instrument(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toString();
}

double SummaryTableProxyModel::sellNetPl(QVariant rowIndex) const
{
    return cell(rowIndex, 3).toDouble();
}

double SummaryTableProxyModel::sellAmount(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toDouble();
}

double SummaryTableProxyModel::sellAvgOpen(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toDouble();
}

double SummaryTableProxyModel::buyClose(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toDouble();
}

double SummaryTableProxyModel::sellClose(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toDouble();
}

// The buy columns mirror the sell columns instead of repeating their order: net result, amount and
// average open are 3, 4, 5 for sell but 10, 9, 8 for buy.
double SummaryTableProxyModel::buyAvgOpen(QVariant rowIndex) const
{
    return cell(rowIndex, 8).toDouble();
}

double SummaryTableProxyModel::buyAmount(QVariant rowIndex) const
{
    return cell(rowIndex, 9).toDouble();
}

double SummaryTableProxyModel::buyNetPl(QVariant rowIndex) const
{
    return cell(rowIndex, 10).toDouble();
}

// Read from the record's own field, not added up from columns 4 and 9.
double SummaryTableProxyModel::amount(QVariant rowIndex) const
{
    return cell(rowIndex, 11).toDouble();
}

double SummaryTableProxyModel::grossPl(QVariant rowIndex) const
{
    return cell(rowIndex, 12).toDouble();
}

double SummaryTableProxyModel::netPl(QVariant rowIndex) const
{
    return cell(rowIndex, 13).toDouble();
}

// The column is fixed to 0 here, whichever cell of the row the index points at.
QString SummaryTableProxyModel::offerId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QString SummaryTableProxyModel::instrument(const QModelIndex &index) const
{
    return cellAt(index, 2).toString();
}

// The type is spelled with its full namespace because Qt compares type names as text in
// string-based connections.
void SummaryTableProxyModel::slotInsert(haverlund::brokerconnect::Summary record)
{
    insertRecord(record);
}

void SummaryTableProxyModel::slotUpdate(haverlund::brokerconnect::Summary record)
{
    updateRecord(record);
}

// Rows are identified by offer id, the value rowIdOf gives for a Summary.
void SummaryTableProxyModel::slotDelete(QByteArray rowID)
{
    deleteRecord(rowID);
}

void SummaryTableProxyModel::reset()
{
    resetRecords();
}
