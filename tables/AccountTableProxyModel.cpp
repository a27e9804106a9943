/*
 * Binds the generic record model to Account: the columns table says which member each column
 * shows, and the base class does the storing and the cell access. The slots pass records and row
 * ids on to the base, which the getters then read back one cell at a time. Getters address columns
 * by bare position, so the table's order is shared by the whole class and by the column lists in
 * AccountTableWidget.
 */
#include "tables/AccountTableProxyModel.h"

using haverlund::brokerconnect::Account;

namespace {

using Model = RecordTableModel<Account>;

// The position of an entry is its column number, counted from 0: AccountID is 0, Balance 3,
// GrossPL 19. Moving or inserting an entry shifts the columns after it, and the getters below
// would then read a neighbouring field without any compile error. Both function pointers of an
// entry must name the same member. QT_TRANSLATE_NOOP only marks the title for translation in the
// QBrokerConnect context; the text in the table stays untranslated.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountID"), "accountId", &Model::fieldValue<QByteArray, &Account::accountId>, &Model::fieldDiffers<QByteArray, &Account::accountId>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountName"), "accountName", &Model::fieldValue<QByteArray, &Account::accountName>, &Model::fieldDiffers<QByteArray, &Account::accountName>, 129},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AccountKind"), "accountKind", &Model::fieldValue<QByteArray, &Account::accountKind>, &Model::fieldDiffers<QByteArray, &Account::accountKind>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Balance"), "balance", &Model::fieldValue<double, &Account::balance>, &Model::fieldDiffers<double, &Account::balance>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "NonTradeEquity"), "nonTradeEquity", &Model::fieldValue<double, &Account::nonTradeEquity>, &Model::fieldDiffers<double, &Account::nonTradeEquity>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "M2MEquity"), "m2mEquity", &Model::fieldValue<double, &Account::m2mEquity>, &Model::fieldDiffers<double, &Account::m2mEquity>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "UsedMargin"), "usedMargin", &Model::fieldValue<double, &Account::usedMargin>, &Model::fieldDiffers<double, &Account::usedMargin>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "UsedMargin3"), "usedMargin3", &Model::fieldValue<double, &Account::usedMargin3>, &Model::fieldDiffers<double, &Account::usedMargin3>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "MarginCallFlag"), "marginCallFlag", &Model::fieldValue<QByteArray, &Account::marginCallFlag>, &Model::fieldDiffers<QByteArray, &Account::marginCallFlag>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "LastMarginCallDate"), "lastMarginCallDate", &Model::fieldValue<QDateTime, &Account::lastMarginCallDate>, &Model::fieldDiffers<QDateTime, &Account::lastMarginCallDate>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "MaintenanceType"), "maintenanceType", &Model::fieldValue<QByteArray, &Account::maintenanceType>, &Model::fieldDiffers<QByteArray, &Account::maintenanceType>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "AmountLimit"), "amountLimit", &Model::fieldValue<qint32, &Account::amountLimit>, &Model::fieldDiffers<qint32, &Account::amountLimit>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "BaseUnitSize"), "baseUnitSize", &Model::fieldValue<qint32, &Account::baseUnitSize>, &Model::fieldDiffers<qint32, &Account::baseUnitSize>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "MaintenanceFlag"), "maintenanceFlag", &Model::fieldValue<bool, &Account::maintenanceFlag>, &Model::fieldDiffers<bool, &Account::maintenanceFlag>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "ManagerAccountID"), "managerAccountId", &Model::fieldValue<QByteArray, &Account::managerAccountId>, &Model::fieldDiffers<QByteArray, &Account::managerAccountId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "LeverageProfileID"), "leverageProfileId", &Model::fieldValue<QByteArray, &Account::leverageProfileId>, &Model::fieldDiffers<QByteArray, &Account::leverageProfileId>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Equity"), "equity", &Model::fieldValue<double, &Account::equity>, &Model::fieldDiffers<double, &Account::equity>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "DayPL"), "dayPl", &Model::fieldValue<double, &Account::dayPl>, &Model::fieldDiffers<double, &Account::dayPl>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "UsableMargin"), "usableMargin", &Model::fieldValue<double, &Account::usableMargin>, &Model::fieldDiffers<double, &Account::usableMargin>, 130},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "GrossPL"), "grossPl", &Model::fieldValue<double, &Account::grossPl>, &Model::fieldDiffers<double, &Account::grossPl>, 130},
};

} // namespace

// The first 20 is the number of entries in columns, and it is written by hand, as is ColumnCount
// in the header; a new column has to be counted in both.
AccountTableProxyModel::AccountTableProxyModel(QObject *parent)
    : Model(columns, 20, 20, parent)
{
}

// Pattern for the QVariant getters: the caller's row argument goes to cell unchanged, the column
// is fixed here, and the variant is converted to the return type. These are the overloads marked
// Q_INVOKABLE, so scripts reach them and not the QModelIndex ones.
QString AccountTableProxyModel::accountId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

QString AccountTableProxyModel::accountName(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toString();
}

// A variant without a number converts to 0.0, so the result alone does not tell a missing value
// from a real zero balance.
double AccountTableProxyModel::balance(QVariant rowIndex) const
{
    return cell(rowIndex, 3).toDouble();
}

double AccountTableProxyModel::nonTradeEquity(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toDouble();
}

double AccountTableProxyModel::m2MEquity(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toDouble();
}

double AccountTableProxyModel::usedMargin(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toDouble();
}

double AccountTableProxyModel::usedMargin3(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toDouble();
}

QString AccountTableProxyModel::accountKind(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toString();
}

QString AccountTableProxyModel::marginCallFlag(QVariant rowIndex) const
{
    return cell(rowIndex, 8).toString();
}

// A variant that holds no date converts to a null QDateTime, the same result as for an account
// whose date is absent.
QDateTime AccountTableProxyModel::lastMarginCallDate(QVariant rowIndex) const
{
    return cell(rowIndex, 9).toDateTime();
}

QString AccountTableProxyModel::maintenanceType(QVariant rowIndex) const
{
    return cell(rowIndex, 10).toString();
}

int AccountTableProxyModel::amountLimit(QVariant rowIndex) const
{
    // The detour through double loses nothing for a qint32 field, since a double holds every
    // 32-bit integer exactly.
    return int(cell(rowIndex, 11).toDouble());
}

int AccountTableProxyModel::baseUnitSize(QVariant rowIndex) const
{
    return cell(rowIndex, 12).toInt();
}

bool AccountTableProxyModel::maintenanceFlag(QVariant rowIndex) const
{
    return cell(rowIndex, 13).toBool();
}

QString AccountTableProxyModel::managerAccountId(QVariant rowIndex) const
{
    return cell(rowIndex, 14).toString();
}

QString AccountTableProxyModel::leverageProfileId(QVariant rowIndex) const
{
    return cell(rowIndex, 15).toString();
}

// From here the getters no longer follow column order: DayPL is 17, Equity 16, GrossPL 19 and
// UsableMargin 18.
double AccountTableProxyModel::dayPl(QVariant rowIndex) const
{
    return cell(rowIndex, 17).toDouble();
}

double AccountTableProxyModel::equity(QVariant rowIndex) const
{
    return cell(rowIndex, 16).toDouble();
}

double AccountTableProxyModel::grossPl(QVariant rowIndex) const
{
    return cell(rowIndex, 19).toDouble();
}

double AccountTableProxyModel::usableMargin(QVariant rowIndex) const
{
    return cell(rowIndex, 18).toDouble();
}

// The QModelIndex overloads go through cellAt instead of cell. They exist for the text columns and
// the margin call date; numbers and the maintenance flag have only the QVariant form.
QString AccountTableProxyModel::accountId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QString AccountTableProxyModel::accountName(const QModelIndex &index) const
{
    return cellAt(index, 1).toString();
}

QString AccountTableProxyModel::accountKind(const QModelIndex &index) const
{
    return cellAt(index, 2).toString();
}

QString AccountTableProxyModel::marginCallFlag(const QModelIndex &index) const
{
    return cellAt(index, 8).toString();
}

QDateTime AccountTableProxyModel::lastMarginCallDate(const QModelIndex &index) const
{
    return cellAt(index, 9).toDateTime();
}

QString AccountTableProxyModel::maintenanceType(const QModelIndex &index) const
{
    return cellAt(index, 10).toString();
}

QString AccountTableProxyModel::managerAccountId(const QModelIndex &index) const
{
    return cellAt(index, 14).toString();
}

QString AccountTableProxyModel::leverageProfileId(const QModelIndex &index) const
{
    return cellAt(index, 15).toString();
}

// The record type is spelled with its namespace in the declaration too, because moc keeps
// parameter types as text and string-based connections compare that text.
void AccountTableProxyModel::slotInsert(haverlund::brokerconnect::Account record)
{
    insertRecord(record);
}

void AccountTableProxyModel::slotUpdate(haverlund::brokerconnect::Account record)
{
    updateRecord(record);
}

// Takes the row id alone, which for this table is the account id as rowIdOf returns it.
void AccountTableProxyModel::slotDelete(QByteArray rowID)
{
    deleteRecord(rowID);
}

void AccountTableProxyModel::reset()
{
    resetRecords();
}

QStringList AccountTableProxyModel::accounts() const
{
    QStringList ids;
    ids.reserve(records().size());
    for (const Account &account : records())
        ids << QString::fromUtf8(account.accountId);
    return ids;
}

// Scans from row 0 and stops at the first match, comparing case-sensitively. An empty table falls
// through to the invalid index. The result is a plain QModelIndex, so use it at once or store it
// as a persistent one, as later row changes can leave it pointing elsewhere.
QModelIndex AccountTableProxyModel::findRowByAccountId(const QString &accountId) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (index(row, 0).data(Qt::DisplayRole).toString() == accountId)
            return index(row, 0);
    }
    return QModelIndex();
}
