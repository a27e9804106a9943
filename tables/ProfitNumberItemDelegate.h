#pragma once

#include <QStyledItemDelegate>

// Profit figures with fixed decimals: positive cells filled green, negative red, with white
// text; zero and selected cells look like ordinary cells.
class ProfitNumberItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ProfitNumberItemDelegate(QObject *parent = nullptr);

    void setPrecision(int decimals) { m_precision = decimals; }
    int precision() const { return m_precision; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QColor profitColor() { return QColor(48, 201, 48); }
    static QColor lossColor() { return QColor(255, 48, 18); }

private:
    int m_precision = 0;
};
