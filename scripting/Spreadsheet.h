#pragma once

#include "scripting/SheetCalculator.h"

#include <QTableWidget>

class QAction;
class QJSEngine;
class QTimer;

// The grid of 52 rows by 26 columns (A1 to Z52) whose cells hold numbers, texts or JavaScript
// formulas, with cut, copy, paste, delete and row and column selection. While it is shown and
// holds formulas it repaints itself every second, so that formulas over live prices, Date or
// Math.random show fresh values; a sheet whose formulas take long repaints less often.
class Spreadsheet : public QTableWidget, public SheetCells
{
    Q_OBJECT

public:
    explicit Spreadsheet(QWidget *parent = nullptr);
    ~Spreadsheet() override;

    SheetCalculator *calculator() const { return m_calculator; }
    QJSEngine *engine() const;

    QString formula(int row, int column) const;
    void setFormula(int row, int column, const QString &text);
    QVariant valueByName(const QString &name) const { return m_calculator->valueByName(name); }
    QVariant rangeValues(const QString &ref) const { return m_calculator->rangeValues(ref); }
    QTableWidgetSelectionRange selectedRange() const;
    QString currentLocation() const;
    QString currentFormula() const;
    // Every cell item removed.
    void clearCells();

    QList<QAction *> sheetActions() const { return m_actions; }
    // True when some cell holds a formula.
    bool hasFormulas() const;
    // The time between two repaints for fresh formula values.
    int refreshInterval() const;

    bool cellText(int row, int column, QString *text) const override;

public slots:
    void recalculate();
    void cut();
    void copy();
    void paste();
    void del();
    void selectCurrentRow();
    void selectCurrentColumn();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void refreshValues();

private:
    QAction *addSheetAction(const QString &text, const QKeySequence &key);

    SheetCalculator *m_calculator;
    QList<QAction *> m_actions;
    QAction *m_undo;
    QAction *m_redo;
    QAction *m_cut;
    QAction *m_copy;
    QAction *m_paste;
    QAction *m_delete;
    QAction *m_selectAll;
    QTimer *m_refresh;
};
