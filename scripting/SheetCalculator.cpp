/*
 * Turns the texts of a sheet's cells into values, running formulas as JavaScript that can read
 * other cells and so come back into cellValue. A read goes from cellValue to valueOfText and, for
 * a formula, on to runFormula when no script is running or straight to evaluateFormula when one
 * is. m_cache, m_evaluating and m_stopped use the same integer index per cell for finished values,
 * values under way and cells waiting for invalidate. The first read of a pass queues endPass,
 * which drops the cache and the time spent but leaves m_stopped alone.
 */
#include "scripting/SheetCalculator.h"

#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptFiles.h"
#include "scripting/ScriptSheetObject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQmlEngine>
#include <QRegularExpression>

#include <algorithm>

namespace {

int key(int row, int column)
{
    // Row 1, column 2 gives 1 * 26 + 2 = 28. The index is unique only for columns 0 to 25: column
    // 26 of row 0 would share 26 with row 1, column 0.
    return row * SheetCalculator::ColumnCount + column;
}

// True when the file lies in the folder or below it.
bool isInside(const QString &canonicalFile, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    // The canonical path is empty for a folder that does not exist, which then contains nothing.
    // The added slash keeps "/data/sheets2/a.js" from passing as a file in "/data/sheets".
    const QString root = QFileInfo(folder).canonicalFilePath();
    return !root.isEmpty() && canonicalFile.startsWith(root + QLatin1Char('/'));
}

} // namespace

SheetCalculator::SheetCalculator(SheetCells *cells, QObject *parent)
    : QObject(parent),
      m_cells(cells),
      m_engine(new ScriptEngine(ScriptEngine::SheetLimit, this)),
      m_sheet(new ScriptSheetObject(this, m_engine))
{
    // Set before newQObject, which may hand an object without a parent to the engine: the garbage
    // collector must not delete what m_sheet still points to.
    QQmlEngine::setObjectOwnership(m_sheet, QQmlEngine::CppOwnership);
    m_engine->globalObject().setProperty(QStringLiteral("Sheet"), m_engine->newQObject(m_sheet));
    m_engine->evaluate(QStringLiteral("var $ = function(ref) { return Sheet.value(ref); }"));
    m_engine->evaluate(QStringLiteral("var require = function(filePath) { return Sheet.require(filePath); }"));
}

SheetCalculator::~SheetCalculator() = default;

QString SheetCalculator::cellName(int row, int column)
{
    return QString(QChar(QLatin1Char('A').unicode() + column)) + QString::number(row + 1);
}

bool SheetCalculator::parseCellName(const QString &name, int *row, int *column)
{
    if (name.size() < 2)
        return false;
    bool ok = false;
    // "B12" gives row 11 and column 1. "B1x" fails the conversion as a whole, and on failure the
    // caller's row and column stay untouched.
    const int r = name.midRef(1).toInt(&ok) - 1;
    const int c = name.at(0).toUpper().unicode() - QLatin1Char('A').unicode();
    if (!ok || r < 0 || r >= RowCount || c < 0 || c >= ColumnCount)
        return false;
    *row = r;
    *column = c;
    return true;
}

void SheetCalculator::invalidate()
{
    // m_evaluating is left as it is, so a formula that is running during this call is still
    // recognised when something reads its cell again.
    m_cache.clear();
    m_stopped.clear();
    m_passSpent = false;
    m_passNs = 0;
}

bool SheetCalculator::isStopped(int row, int column) const
{
    return m_stopped.contains(key(row, column));
}

void SheetCalculator::setFormulasEnabled(bool enabled)
{
    m_formulasEnabled = enabled;
    // Cached values depend on the flag: the same cell gives its formula text when off and the
    // result when on.
    invalidate();
}

void SheetCalculator::beginPass()
{
    if (m_passOpen)
        return;
    m_passOpen = true;
    // The pass lasts until control is back in the event loop: one paint reads every visible
    // cell within it.
    QMetaObject::invokeMethod(this, &SheetCalculator::endPass, Qt::QueuedConnection);
}

void SheetCalculator::endPass()
{
    // Cleared before the early return below: beginPass does nothing while the flag is set, so no
    // later endPass would be queued.
    m_passOpen = false;
    // An event loop run from inside a formula: the values are still in use; the next read
    // ends the pass again.
    if (!m_evaluating.isEmpty())
        return;
    m_cache.clear();
    m_lastPassMs = m_passNs / 1000000;
    m_passNs = 0;
    m_passSpent = false;
}

QVariant SheetCalculator::cellValue(int row, int column)
{
    beginPass();
    const int k = key(row, column);
    const auto cached = m_cache.constFind(k);
    if (cached != m_cache.constEnd())
        return *cached;
    // Read again while being computed: a reference cycle.
    if (m_evaluating.contains(k))
        return QVariant();
    QString text;
    if (!m_cells->cellText(row, column, &text))
        return QVariant();
    // Tested after the text is read, so that a stopped mark holds back formulas only: a 5 typed
    // over the formula shows at once.
    if (m_stopped.contains(k) && m_formulasEnabled && text.startsWith(QLatin1Char('=')))
        return invalidText();
    // If A1 reads B1 and B1 reads A1, the inner read of A1 finds this mark and gives an invalid
    // value without caching it. B1 is finished with that, then A1, and both results are cached for
    // the pass.
    m_evaluating.insert(k);
    const QVariant value = valueOfText(text, row, column);
    m_evaluating.remove(k);
    m_cache.insert(k, value);
    return value;
}

QVariant SheetCalculator::valueOfText(const QString &text, int row, int column)
{
    // The apostrophe forces text: "'12" gives the text "12" and not a number, and "'=A1" is not
    // evaluated.
    if (text.startsWith(QLatin1Char('\'')))
        return text.mid(1);
    if (text.startsWith(QLatin1Char('='))) {
        if (!m_formulasEnabled)
            return text;
        // A formula read by a running one goes past runFormula and shares the outer run's time.
        // Its own clock would add the same time to m_passNs twice, since the outer clock covers
        // it.
        if (!m_engine->isRunning())
            return runFormula(text, row, column);
        const QVariant value = evaluateFormula(text.mid(1));
        // Cut short by the time limit of the run that reads it: stopped with that run.
        if (m_engine->isInterrupted() && row >= 0 && value == QVariant(invalidText()))
            m_stopped.insert(key(row, column));
        return value;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok ? QVariant(number) : QVariant(text);
}

QVariant SheetCalculator::runFormula(const QString &text, int row, int column)
{
    // A negative row means a text without a cell: it is neither refused when the pass is spent,
    // nor charged to the pass, nor marked as stopped.
    const bool inCell = row >= 0;
    const int budget = m_engine->timeLimit();
    // With a limit of 1000 ms and 400,000,000 ns already spent, 600 ms are left for this formula.
    const qint64 left = budget - m_passNs / 1000000;
    if (inCell && (m_passSpent || left <= 0)) {
        // The pass's time is spent: this one waits for the next recalculation.
        m_passSpent = true;
        m_stopped.insert(key(row, column));
        return invalidText();
    }
    QElapsedTimer clock;
    clock.start();
    if (inCell)
        m_engine->setRunBudget(int(left));
    const QVariant value = evaluateFormula(text.mid(1));
    m_engine->setRunBudget(0);
    if (inCell)
        m_passNs += clock.nsecsElapsed();
    if (m_engine->wasInterrupted()) {
        QString text = left < budget ? tr("Script interrupted: the recalculation ran longer than %1.")
                                           .arg(ScriptEngine::limitText(budget))
                                     : m_engine->interruptedText();
        if (inCell) {
            // Later formulas in cells now return at the check above, so they are not run and do
            // not each report an interruption.
            m_passSpent = true;
            m_stopped.insert(key(row, column));
            text = tr("Formula in %1: ").arg(cellName(row, column)) + text + QLatin1Char(' ')
                + tr("Formulas not reached show #INVALID until the next edit or Calculate.");
        }
        emit interrupted(text);
    }
    return value;
}

QJSValue SheetCalculator::compiled(const QString &formula)
{
    const auto found = m_compiled.constFind(formula);
    if (found != m_compiled.constEnd())
        return *found;
    QJSValue function;
    // An expression becomes a function made once and called on every read, which spares the
    // parse. The Function constructor takes the text as a body alone, so nothing runs now; the
    // engine's constructor guards it like any script.
    // Statements and "{...}" (a block to a script, an object to an expression) stay scripts.
    if (!formula.trimmed().startsWith(QLatin1Char('{'))) {
        if (!m_makeFunction.isCallable())
            m_makeFunction = m_engine->evaluate(QStringLiteral("(function(body){ return new Function(body); })"));
        // The line break after the formula ends a trailing comment: in "A + 1 // sum" it would
        // otherwise swallow the closing parenthesis. The opening one must stay on the line of
        // "return", or JavaScript would end the statement there.
        const QString body = QStringLiteral("return (\n") + formula + QStringLiteral("\n);");
        const QJSValue made = m_engine->call(m_makeFunction, {body});
        if (made.isCallable())
            function = made;
    }
    if (m_compiled.size() >= 4096)
        m_compiled.clear();
    // An undefined function is stored too, so a text that is no expression is not tried again at
    // each read.
    m_compiled.insert(formula, function);
    return function;
}

void SheetCalculator::setSheetFiles(const QString &grid, const QString &script)
{
    m_gridName = RunningScriptRecord::nameOf(grid);
    m_scriptName = RunningScriptRecord::nameOf(script);
}

QVariant SheetCalculator::evaluateFormula(const QString &formula)
{
    const RunningScriptRecord::Scope running(m_runningScripts, m_gridName);
    const QJSValue function = compiled(formula);
    // The conversion of the result reads it, its getters and elements included, within the
    // formula's time.
    bool failed = false;
    QVariant value;
    const QJSValue stop = m_engine->read([&] {
        const QJSValue result = function.isCallable() ? m_engine->call(function) : m_engine->run(formula);
        failed = result.isError();
        if (!failed)
            value = result.toVariant();
    });
    // Either error counts: one the formula gave as its result, or one from read, which also covers
    // the conversion.
    if (failed || stop.isError())
        return invalidText();
    // A text that reads as a number becomes one, so "12" gives 12. An undefined result has an
    // empty text and ends as "#INVALID".
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (ok)
        return number;
    const QString text = value.toString();
    return text.isEmpty() ? QVariant(invalidText()) : QVariant(text);
}

QVariant SheetCalculator::valueByName(const QString &name)
{
    int row = 0, column = 0;
    return parseCellName(name, &row, &column) ? cellValue(row, column) : QVariant();
}

QVariant SheetCalculator::rangeValues(const QString &ref)
{
    const QStringList parts = ref.split(QLatin1Char(':'));
    if (parts.size() != 2)
        return QVariant();
    int rows[2], columns[2];
    for (int i = 0; i < 2; ++i) {
        const QString &part = parts.at(i);
        const int c = part.isEmpty() ? 0 : part.at(0).toUpper().unicode() - QLatin1Char('A').unicode();
        const int r = part.midRef(1).toInt() - 1;
        // Positions beyond the sheet move to its edge, so "A1:A99" stops at row 52. "B2:A1" is
        // swapped below and gives A1, B1, A2, B2, row by row.
        columns[i] = std::clamp(c, 0, ColumnCount - 1);
        rows[i] = std::clamp(r, 0, RowCount - 1);
    }
    if (rows[0] > rows[1])
        std::swap(rows[0], rows[1]);
    if (columns[0] > columns[1])
        std::swap(columns[0], columns[1]);
    QVariantList values;
    values.reserve((rows[1] - rows[0] + 1) * (columns[1] - columns[0] + 1));
    for (int r = rows[0]; r <= rows[1]; ++r)
        for (int c = columns[0]; c <= columns[1]; ++c)
            values.append(cellValue(r, c));
    return values;
}

QVariant SheetCalculator::referenceValues(const QString &ref)
{
    static const QRegularExpression separators(QStringLiteral("[ |,]"));
    const QStringList pieces = ref.split(separators, Qt::SkipEmptyParts);
    QVariantList values;
    for (const QString &piece : pieces) {
        if (piece.contains(QLatin1Char(':'))) {
            // Appending a list adds its elements, so "A1:A2,B1" gives three values in one flat
            // list.
            values.append(rangeValues(piece).toList());
        } else if (piece.startsWith(QLatin1Char('-'))) {
            const QVariant v = valueByName(piece.mid(1));
            // With 5 in A1, "-A1" gives -5; a text or a missing cell has no negative and gives an
            // invalid value.
            values.append(v.userType() == QMetaType::Double ? QVariant(-v.toDouble()) : QVariant());
        } else {
            values.append(valueByName(piece));
        }
    }
    if (values.size() == 1)
        return values.first();
    return values;
}

void SheetCalculator::require(const QString &filePath)
{
    QStringList candidates;
    if (QFileInfo(filePath).isAbsolute()) {
        candidates << filePath;
    } else {
        // The sheet's folder comes first, so its file wins when both folders have one of that
        // name.
        if (!m_sheetFolder.isEmpty())
            candidates << QDir(m_sheetFolder).filePath(filePath);
        if (!m_scriptsFolder.isEmpty())
            candidates << QDir(m_scriptsFolder).filePath(filePath);
    }
    for (const QString &candidate : qAsConst(candidates)) {
        const QFileInfo info(candidate);
        if (!info.isFile())
            continue;
        // Links and ".." are resolved before the folder test, so a link is judged by the file it
        // leads to.
        const QString canonical = info.canonicalFilePath();
        if (!isInside(canonical, m_sheetFolder) && !isInside(canonical, m_scriptsFolder)) {
            m_engine->throwError(QJSValue::URIError,
                                 tr("require: %1 lies outside the sheet's folder and the scripts folder.").arg(filePath));
            return;
        }
        const QString text = ScriptFiles::read(canonical);
        if (!text.isEmpty()) {
            const RunningScriptRecord::Scope running(m_runningScripts, RunningScriptRecord::nameOf(canonical));
            m_engine->run(text);
        }
        return;
    }
}

QJSValue SheetCalculator::runScript(const QString &script, QString *text)
{
    invalidate();
    // Read before the run: a script started from inside another leaves the report of an
    // interruption to the outer one.
    const bool outermost = !m_engine->isRunning();
    const RunningScriptRecord::Scope running(m_runningScripts, m_scriptName);
    const QJSValue result = m_engine->run(script);
    const bool stopped = outermost && m_engine->wasInterrupted();
    if (stopped)
        emit interrupted(tr("Sheet script: ") + m_engine->interruptedText());
    // What it threw may make its text with its own code: timed, and named, as the script is.
    if (text)
        *text = stopped ? m_engine->stoppedText() : m_engine->textOf(result);
    // Cells read during the script were cached and may have changed after that read.
    invalidate();
    return result;
}
