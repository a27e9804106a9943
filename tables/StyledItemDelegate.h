#pragma once

#include <QSet>
#include <QStyledItemDelegate>

// The default delegate of every TableView. Numbers keep every digit they have, so a price
// such as 38123.5 reads in full; only the columns marked as amount or money columns show
// figures beyond 9999 in thousands ("12.35 K").
class StyledItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit StyledItemDelegate(QObject *parent = nullptr);

    QString displayText(const QVariant &value, const QLocale &locale) const override;

    // Model columns whose int and double values are abbreviated in thousands.
    void setAbbreviatedColumns(const QSet<int> &columns) { m_abbreviated = columns; }
    QSet<int> abbreviatedColumns() const { return m_abbreviated; }
    // Model columns of money: figures not abbreviated show two decimals ("1234.50"), as
    // account currencies are counted.
    void setMoneyColumns(const QSet<int> &columns) { m_money = columns; }
    QSet<int> moneyColumns() const { return m_money; }

    // The thousands form of an int or double beyond 9999 in magnitude; a null string for any
    // other value.
    static QString abbreviatedText(const QVariant &value, const QLocale &locale);
    // The text of a cell of the given model column.
    QString cellText(const QVariant &value, const QLocale &locale, int column) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    QSet<int> m_abbreviated;
    QSet<int> m_money;
};
