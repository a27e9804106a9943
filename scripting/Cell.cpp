/*
 * Keeps the typed text in the table item and computes what is shown on request. data() asks
 * value(), which asks the calculator of the Spreadsheet the cell sits in; setData() makes that
 * calculator drop its results whenever a text is stored.
 */
#include "scripting/Cell.h"

#include "scripting/SheetCalculator.h"
#include "scripting/Spreadsheet.h"

Cell::Cell()
    : QTableWidgetItem(UserType)
{
}

Cell::Cell(const QString &text)
    : QTableWidgetItem(UserType)
{
    setFormula(text);
}

QTableWidgetItem *Cell::clone() const
{
    // Only the text is copied; fonts, colours and other roles are not.
    return new Cell(formula());
}

bool Cell::isStorable(const QString &text)
{
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

QString Cell::formula() const
{
    return QTableWidgetItem::data(Qt::EditRole).toString();
}

void Cell::setFormula(const QString &formula)
{
    setData(Qt::EditRole, formula);
}

QVariant Cell::value() const
{
    // An item that is in no table has no calculator to ask, so its value is invalid and data()
    // shows the invalid text.
    auto *sheet = qobject_cast<Spreadsheet *>(tableWidget());
    if (!sheet)
        return QVariant();
    return sheet->calculator()->cellValue(row(), column());
}

QVariant Cell::data(int role) const
{
    if (role == Qt::DisplayRole) {
        const QVariant v = value();
        return v.isValid() ? v.toString() : SheetCalculator::invalidText();
    }
    if (role == Qt::TextAlignmentRole) {
        const QVariant v = value();
        // Whatever is not a string goes to the right, an invalid value included.
        if (v.userType() != QMetaType::QString)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return QTableWidgetItem::data(role);
}

void Cell::setData(int role, const QVariant &value)
{
    // QTableWidgetItem keeps one value for both roles, so both are checked. A text that cannot be
    // stored is dropped without a signal.
    if (role == Qt::EditRole || role == Qt::DisplayRole) {
        if (!isStorable(value.toString()))
            return;
        // Must come before the base call, which announces the change: whoever then reads a value
        // should not get one computed from the old text.
        if (auto *sheet = qobject_cast<Spreadsheet *>(tableWidget()))
            sheet->calculator()->invalidate();
    }
    QTableWidgetItem::setData(role, value);
}
