/*
 * Formats numeric cells with a count of decimals that can differ from row to row.
 * initStyleOption() lets the base class fill the option, then replaces its text if it finds a
 * count from 0 to 16, taken from the lookup when one is set and otherwise from the model role. In
 * other cases the text from displayText() stays.
 */
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableSession.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QPointer>

DecimalPrecisionItemDelegate::DecimalPrecisionItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

DecimalPrecisionItemDelegate *DecimalPrecisionItemDelegate::forOfferRates(TableSession *session, int offerIdColumn,
                                                                        QObject *parent)
{
    auto *rates = new DecimalPrecisionItemDelegate(parent);
    // The QPointer turns null when the session is destroyed, so a delegate that outlives it gets
    // -1 instead of following a dangling pointer.
    rates->setPrecisionLookup([session = QPointer<TableSession>(session), offerIdColumn](const QModelIndex &index) {
        OfferTableProxyModel *offers = session ? session->offerTableModel() : nullptr;
        if (!offers)
            return -1;
        const QPersistentModelIndex offer =
            offers->findRowByOfferId(index.sibling(index.row(), offerIdColumn).data().toString());
        return offer.isValid() ? offers->digits(QModelIndex(offer)) : -1;
    });
    return rates;
}

QString DecimalPrecisionItemDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Picks the fewest digits that read back as the same double: 1.2345678 stays whole, where six
    // significant digits would give 1.23457.
    if (value.userType() == QMetaType::Double || value.userType() == QMetaType::Float)
        return locale.toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    return QStyledItemDelegate::displayText(value, locale);
}

QString DecimalPrecisionItemDelegate::cellText(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    return opt.text;
}

void DecimalPrecisionItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_precisionRole == -1 && !m_lookup)
        return;
    const QVariant value = index.data(Qt::DisplayRole);
    // An empty cell (no daily open yet) stays empty rather than showing 0.
    if (!value.isValid() || value.toString().isEmpty())
        return;
    bool precisionOk = false;
    bool valueOk = false;
    const double x = value.toDouble(&valueOk);
    int precision = -1;
    if (m_lookup) {
        // With 5 digits, 1.1 becomes 1.10000, but 0 gets -1 and keeps its text. The role branch
        // has no such exception: 0 with 2 decimals becomes 0.00.
        precision = valueOk && x != 0 ? m_lookup(index) : -1;
        precisionOk = precision >= 0;
    } else {
        precision = index.data(m_precisionRole).toInt(&precisionOk);
    }
    if (precisionOk && valueOk && precision >= 0 && precision <= 16)
        option->text = option->locale.toString(x, 'f', precision);
}
