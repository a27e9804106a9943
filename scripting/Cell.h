#pragma once

#include <QTableWidgetItem>

// A cell of the spreadsheet: it stores only its text (a formula or a constant, as typed) and
// shows the value computed from it. Tabs and line breaks cannot be stored: the sheet file has
// no way to write them.
class Cell : public QTableWidgetItem
{
public:
    Cell();
    explicit Cell(const QString &text);

    QTableWidgetItem *clone() const override;
    QVariant data(int role) const override;
    void setData(int role, const QVariant &value) override;

    QVariant value() const;
    QString formula() const;
    void setFormula(const QString &formula);

    // False for a text with a tab or a line break.
    static bool isStorable(const QString &text);
};
