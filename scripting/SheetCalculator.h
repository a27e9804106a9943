#pragma once

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

class RunningScriptRecord;
class ScriptEngine;
class ScriptSheetObject;

// Where the calculator reads the cells' texts: the grid widget.
class SheetCells
{
public:
    virtual ~SheetCells() = default;
    // False when there is no cell at that position.
    virtual bool cellText(int row, int column, QString *text) const = 0;
};

// The values of a sheet's cells, without widgets: the sheet's JavaScript engine with its Sheet
// object, $ and require, cell names and ranges, and formula evaluation. Values are computed when
// they are read, so formulas over live data, Date or Math.random show fresh values at every
// repaint. Reads within one pass (everything until control returns to the event loop, such as
// one paint of the grid) compute each cell once, so that a column of cells that each read the
// ones above stays linear; a cell read while its own value is being computed is invalid, so that
// every evaluation ends.
//
// A pass has one time budget, the engine's limit, for all its formulas together: the formula
// running when it is spent is interrupted and reported, and the formulas not yet computed show
// "#INVALID". Such cells stay stopped, without running again at every repaint, until the next
// edit, script evaluation or Calculate (invalidate()).
class SheetCalculator : public QObject
{
    Q_OBJECT

public:
    enum { RowCount = 52, ColumnCount = 26 };

    explicit SheetCalculator(SheetCells *cells, QObject *parent = nullptr);
    ~SheetCalculator() override;

    ScriptEngine *engine() const { return m_engine; }

    // The value of a cell's text (see the value rules); invalid without a cell.
    QVariant cellValue(int row, int column);
    QVariant valueOfText(const QString &text, int row = -1, int column = -1);
    QVariant valueByName(const QString &name);
    QVariant rangeValues(const QString &ref);
    // What $ gives: one value, or a list for none or several.
    QVariant referenceValues(const QString &ref);
    // A formula's value: a number, a non-empty text, or the text "#INVALID".
    QVariant evaluateFormula(const QString &formula);

    // Starts a new recalculation: every cell is computed afresh at its next read, with a new
    // budget, the stopped ones too.
    void invalidate();
    // The time the formulas of the last finished pass took, in milliseconds.
    qint64 lastPassMs() const { return m_lastPassMs; }
    // True when a cell was stopped by the budget and waits for the next recalculation.
    bool isStopped(int row, int column) const;

    // While off (a sheet from a file the user has not yet agreed to run), formulas are shown as
    // their text and nothing is evaluated.
    bool formulasEnabled() const { return m_formulasEnabled; }
    void setFormulasEnabled(bool enabled);

    // require() looks in these two folders and nowhere else.
    void setSheetFolder(const QString &folder) { m_sheetFolder = folder; }
    void setScriptsFolder(const QString &folder) { m_scriptsFolder = folder; }
    QString sheetFolder() const { return m_sheetFolder; }
    QString scriptsFolder() const { return m_scriptsFolder; }
    // Evaluates a file's text in the engine; a path outside the two folders throws.
    void require(const QString &filePath);
    // Evaluates a script in the engine (the sheet script); the cached values go. The text of
    // what it gave, when asked for, is made as the script makes it, within the time limit.
    QJSValue runScript(const QString &script, QString *text = nullptr);

    // While formulas run, the sheet's grid file is named in the record of running scripts;
    // while the sheet script runs, its script file; while require() runs a file, that file.
    // A sheet without files names none: it has nothing to set aside.
    void setRunningScripts(RunningScriptRecord *record) { m_runningScripts = record; }
    void setSheetFiles(const QString &grid, const QString &script);

    static QString cellName(int row, int column);
    // Row and column of a name such as "B12" (case-insensitive letter); false when it is none.
    static bool parseCellName(const QString &name, int *row, int *column);
    static QString invalidText() { return QStringLiteral("#INVALID"); }

signals:
    // A formula or script was stopped by the time limit.
    void interrupted(QString message);

private:
    void beginPass();
    void endPass();
    // A formula's value run from outside any script, within what is left of the pass's budget.
    QVariant runFormula(const QString &text, int row, int column);

    // The formula as a function, or an undefined value when it is not an expression.
    QJSValue compiled(const QString &formula);

    SheetCells *m_cells;
    ScriptEngine *m_engine;
    ScriptSheetObject *m_sheet;
    // Values computed in this pass.
    QHash<int, QVariant> m_cache;
    QSet<int> m_evaluating;
    // Cells stopped by the budget, until the next recalculation.
    QSet<int> m_stopped;
    bool m_passOpen = false;
    bool m_passSpent = false;
    qint64 m_passNs = 0;
    qint64 m_lastPassMs = 0;
    QHash<QString, QJSValue> m_compiled;
    QJSValue m_makeFunction;
    bool m_formulasEnabled = true;
    QString m_sheetFolder;
    QString m_scriptsFolder;
    RunningScriptRecord *m_runningScripts = nullptr;
    QByteArray m_gridName;
    QByteArray m_scriptName;
};
