/*
 * Presents broker messages as table rows. A static array ties each column's title and key to
 * functions that read and compare one field of the record, and the constructor hands it to the
 * base class. The getters read single cells by column number and convert them, while the slots
 * forward inserts, updates, deletes and resets to the base class, which holds the shared record
 * handling.
 */
#include "tables/MessageTableProxyModel.h"

using haverlund::brokerconnect::Message;

namespace {

using Model = RecordTableModel<Message>;

// An entry's position is its column number. The getters below and the message pane's hidden and
// sized columns use these numbers as literals, so inserting or reordering entries means changing
// them as well. QT_TRANSLATE_NOOP only marks a title for translation; the array keeps the source
// text.
const Model::Column columns[] = {
    {QT_TRANSLATE_NOOP("QBrokerConnect", "MsgID"), "msgId", &Model::fieldValue<QByteArray, &Message::msgId>, &Model::fieldDiffers<QByteArray, &Message::msgId>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Time"), "time", &Model::fieldValue<QDateTime, &Message::time>, &Model::fieldDiffers<QDateTime, &Message::time>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "From"), "from", &Model::fieldValue<QByteArray, &Message::from>, &Model::fieldDiffers<QByteArray, &Message::from>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Type"), "type", &Model::fieldValue<QByteArray, &Message::type>, &Model::fieldDiffers<QByteArray, &Message::type>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Feature"), "feature", &Model::fieldValue<QByteArray, &Message::feature>, &Model::fieldDiffers<QByteArray, &Message::feature>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Text"), "text", &Model::fieldValue<QByteArray, &Message::text>, &Model::fieldDiffers<QByteArray, &Message::text>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "Subject"), "subject", &Model::fieldValue<QByteArray, &Message::subject>, &Model::fieldDiffers<QByteArray, &Message::subject>, 0},
    {QT_TRANSLATE_NOOP("QBrokerConnect", "HTMLFragmentFlag"), "htmlFragmentFlag", &Model::fieldValue<bool, &Message::htmlFragmentFlag>, &Model::fieldDiffers<bool, &Message::htmlFragmentFlag>, 0},
};

} // namespace

// The array has 8 entries, the same number as ColumnCount in the header, and both must follow when
// a column is added. Its static storage lets it outlive the model.
MessageTableProxyModel::MessageTableProxyModel(QObject *parent)
    : Model(columns, 8, 8, parent)
{
}

QString MessageTableProxyModel::msgId(QVariant rowIndex) const
{
    return cell(rowIndex, 0).toString();
}

QDateTime MessageTableProxyModel::time(QVariant rowIndex) const
{
    return cell(rowIndex, 1).toDateTime();
}

QString MessageTableProxyModel::from(QVariant rowIndex) const
{
    return cell(rowIndex, 2).toString();
}

int MessageTableProxyModel::type(QVariant rowIndex) const
{
    // Parses the text as a decimal number: "12" gives 12, while an empty or non-numeric text gives
    // 0, so a result of 0 does not prove that the field held a zero.
    return cell(rowIndex, 3).toByteArray().toInt();
}

QString MessageTableProxyModel::feature(QVariant rowIndex) const
{
    return cell(rowIndex, 4).toString();
}

QString MessageTableProxyModel::text(QVariant rowIndex) const
{
    return cell(rowIndex, 5).toString();
}

QString MessageTableProxyModel::subject(QVariant rowIndex) const
{
    return cell(rowIndex, 6).toString();
}

bool MessageTableProxyModel::htmlFragmentFlag(QVariant rowIndex) const
{
    return cell(rowIndex, 7).toBool();
}

// The QModelIndex overloads pass a fixed column, here 0, so the index may point at a different
// column of the row.
QString MessageTableProxyModel::msgId(const QModelIndex &index) const
{
    return cellAt(index, 0).toString();
}

QDateTime MessageTableProxyModel::time(const QModelIndex &index) const
{
    return cellAt(index, 1).toDateTime();
}

QString MessageTableProxyModel::from(const QModelIndex &index) const
{
    return cellAt(index, 2).toString();
}

QString MessageTableProxyModel::feature(const QModelIndex &index) const
{
    return cellAt(index, 4).toString();
}

QString MessageTableProxyModel::text(const QModelIndex &index) const
{
    return cellAt(index, 5).toString();
}

QString MessageTableProxyModel::subject(const QModelIndex &index) const
{
    return cellAt(index, 6).toString();
}

void MessageTableProxyModel::slotInsert(haverlund::brokerconnect::Message record)
{
    insertRecord(record);
}

void MessageTableProxyModel::slotUpdate(haverlund::brokerconnect::Message record)
{
    updateRecord(record);
}

void MessageTableProxyModel::slotDelete(QByteArray rowID)
{
    // The id alone is enough here; for a message it is msgId, as rowIdOf() defines.
    deleteRecord(rowID);
}

void MessageTableProxyModel::reset()
{
    resetRecords();
}
