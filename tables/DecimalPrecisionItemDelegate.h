#pragma once

#include <QStyledItemDelegate>

#include <functional>

class TableSession;

// Numbers with a fixed count of decimals read per row from a model role (for example the
// offers' Digits), so each instrument shows its own precision.
class DecimalPrecisionItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DecimalPrecisionItemDelegate(QObject *parent = nullptr);

    // Rates of rows naming their offer in `offerIdColumn`, with that offer's digits.
    static DecimalPrecisionItemDelegate *forOfferRates(TableSession *session, int offerIdColumn, QObject *parent);

    void setPrecisionRole(int role) { m_precisionRole = role; }
    // For rows that do not carry their digits (trades, orders): the digits of the row's
    // instrument, or -1 when unknown. Zero rates there mean "none" and keep their text.
    void setPrecisionLookup(std::function<int(const QModelIndex &)> lookup) { m_lookup = std::move(lookup); }
    int precisionRole() const { return m_precisionRole; }

    // Without known decimals a number keeps all of its digits, as in the table's other cells
    // (the base class would cut it to six significant ones).
    QString displayText(const QVariant &value, const QLocale &locale) const override;

protected:
    // The cell's text with its row's decimals, so the column is also sized for it.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

public:
    // The option text paint() draws for that cell.
    QString cellText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    int m_precisionRole = -1;
    std::function<int(const QModelIndex &)> m_lookup;
};
