/*
 * Keeps each cell's edit text in a table item that exists only once something was put there, and
 * gives these texts to the calculator through cellText(). Changes made through setFormula(),
 * clearCells() and del() invalidate the calculator, so that cell values are not taken from before
 * the change. Paste and delete also queue a recalculation for the next turn of the event loop.
 * Apart from that, a timer repaints a visible sheet with formulas, at a pace set by how long the
 * last calculation pass took.
 */
#include "scripting/Spreadsheet.h"

#include "scripting/Cell.h"
#include "scripting/ScriptEngine.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace {

// Live values refresh this often, and a sheet spends at most a tenth of its time on them.
constexpr int kRefreshMs = 1000;
// Upper limit of the wait, so that even a very slow sheet is refreshed now and then.
constexpr int kMaxRefreshMs = 30000;
constexpr int kRefreshShare = 10;

} // namespace

Spreadsheet::Spreadsheet(QWidget *parent)
    : QTableWidget(SheetCalculator::RowCount, SheetCalculator::ColumnCount, parent),
      m_calculator(new SheetCalculator(this, this))
{
    // The table clones this prototype when it makes an item itself, as when the user types into an
    // empty position, so those items are Cells like the ones setFormula() makes.
    setItemPrototype(new Cell);
    // The user can select one rectangle only, which lets selectedRange() take the first range as
    // the whole selection.
    setSelectionMode(ContiguousSelection);
    for (int c = 0; c < SheetCalculator::ColumnCount; ++c)
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString(QChar(QLatin1Char('A').unicode() + c))));

    m_undo = new QAction(tr("Undo"), this);
    m_undo->setShortcut(QKeySequence::Undo);
    m_undo->setEnabled(false);
    m_redo = new QAction(tr("Redo"), this);
    m_redo->setShortcut(QKeySequence::Redo);
    m_redo->setEnabled(false);
    m_cut = addSheetAction(tr("Cut"), QKeySequence::Cut);
    connect(m_cut, &QAction::triggered, this, &Spreadsheet::cut);
    m_copy = addSheetAction(tr("Copy"), QKeySequence::Copy);
    connect(m_copy, &QAction::triggered, this, &Spreadsheet::copy);
    m_paste = addSheetAction(tr("Paste"), QKeySequence::Paste);
    connect(m_paste, &QAction::triggered, this, &Spreadsheet::paste);
    m_delete = addSheetAction(tr("Delete"), QKeySequence::Delete);
    connect(m_delete, &QAction::triggered, this, &Spreadsheet::del);
    QAction *row = addSheetAction(tr("Select Row"), QKeySequence(Qt::SHIFT | Qt::Key_Space));
    connect(row, &QAction::triggered, this, &Spreadsheet::selectCurrentRow);
    QAction *column = addSheetAction(tr("Select Column"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Space));
    connect(column, &QAction::triggered, this, &Spreadsheet::selectCurrentColumn);
    m_selectAll = addSheetAction(tr("Select All"), QKeySequence::SelectAll);
    connect(m_selectAll, &QAction::triggered, this, &QAbstractItemView::selectAll);
    m_actions = {m_undo, m_redo, m_cut, m_copy, m_paste, m_delete, row, column, m_selectAll};

    m_refresh = new QTimer(this);
    m_refresh->setInterval(kRefreshMs);
    connect(m_refresh, &QTimer::timeout, this, &Spreadsheet::refreshValues);
    m_refresh->start();
}

Spreadsheet::~Spreadsheet() = default;

// Adding the action to the widget is what makes its shortcut work without a menu or toolbar
// showing it.
QAction *Spreadsheet::addSheetAction(const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, this);
    action->setShortcut(key);
    addAction(action);
    return action;
}

QJSEngine *Spreadsheet::engine() const
{
    return m_calculator->engine();
}

// Gives the text as typed, a formula included. False means that the position has no item, and
// *text is then left as it was.
bool Spreadsheet::cellText(int row, int column, QString *text) const
{
    const QTableWidgetItem *cell = item(row, column);
    if (!cell)
        return false;
    *text = cell->data(Qt::EditRole).toString();
    return true;
}

QString Spreadsheet::formula(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->data(Qt::EditRole).toString() : QString();
}

// Creates the item on the first write to a position, even for an empty text; the table then owns
// it.
void Spreadsheet::setFormula(int row, int column, const QString &text)
{
    QTableWidgetItem *cell = item(row, column);
    if (!cell) {
        cell = new Cell;
        setItem(row, column, cell);
    }
    cell->setData(Qt::EditRole, text);
    m_calculator->invalidate();
}

void Spreadsheet::clearCells()
{
    // Unlike clear(), this keeps the header items with the column letters.
    clearContents();
    m_calculator->invalidate();
}

// Without a selection the range is a default one with zero rows and columns, which paste() tests
// for.
QTableWidgetSelectionRange Spreadsheet::selectedRange() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    return ranges.isEmpty() ? QTableWidgetSelectionRange() : ranges.first();
}

QString Spreadsheet::currentLocation() const
{
    if (currentRow() < 0 || currentColumn() < 0)
        return QString();
    return SheetCalculator::cellName(currentRow(), currentColumn());
}

// Without a current cell both indexes are -1, no item is found and the text is empty.
QString Spreadsheet::currentFormula() const
{
    return formula(currentRow(), currentColumn());
}

bool Spreadsheet::hasFormulas() const
{
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < columnCount(); ++c)
            if (const QTableWidgetItem *cell = item(r, c))
                if (cell->data(Qt::EditRole).toString().startsWith(QLatin1Char('=')))
                    return true;
    return false;
}

int Spreadsheet::refreshInterval() const
{
    return m_refresh->interval();
}

void Spreadsheet::refreshValues()
{
    const qint64 last = m_calculator->lastPassMs();
    // The wait is ten times the last pass, within the limits: 50 ms gives 500, raised to 1000; 250
    // ms gives 2500; 5000 ms gives 50000, cut to 30000. It is set before the checks below, so it
    // follows the last pass even while the sheet is hidden.
    m_refresh->setInterval(int(qBound<qint64>(kRefreshMs, last * kRefreshShare, kMaxRefreshMs)));
    if (!isVisible() || !m_calculator->formulasEnabled() || !hasFormulas())
        return;
    viewport()->update();
}

void Spreadsheet::recalculate()
{
    m_calculator->invalidate();
    viewport()->update();
}

// Copies edit texts, not results, with tabs between fields and line breaks between rows, the form
// paste() splits again. Formulas are copied literally, so their cell references do not shift.
void Spreadsheet::copy()
{
    const QTableWidgetSelectionRange range = selectedRange();
    QStringList rows;
    for (int r = 0; r < range.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < range.columnCount(); ++c)
            fields << formula(range.topRow() + r, range.leftColumn() + c);
        rows << fields.join(QLatin1Char('\t'));
    }
    QApplication::clipboard()->setText(rows.join(QLatin1Char('\n')));
}

void Spreadsheet::del()
{
    // Only positions that have an item are listed, so a selection of empty positions ends here.
    const QList<QTableWidgetItem *> items = selectedItems();
    if (items.isEmpty())
        return;
    // Deleting an item also takes it out of its table.
    for (QTableWidgetItem *cell : items)
        delete cell;
    m_calculator->invalidate();
    QTimer::singleShot(0, this, &Spreadsheet::recalculate);
}

void Spreadsheet::cut()
{
    copy();
    del();
}

void Spreadsheet::paste()
{
    const QTableWidgetSelectionRange range = selectedRange();
    int top = range.topRow(), left = range.leftColumn();
    if (range.rowCount() == 0) {
        // Nothing selected: the current cell is the anchor, and without one there is nowhere to paste.
        if (currentRow() < 0 || currentColumn() < 0)
            return;
        top = currentRow();
        left = currentColumn();
    }
    QString text = QApplication::clipboard()->text();
    // A line end after the last line closes it; it does not start an empty one.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The block keeps its own size whatever the selection's, and what passes the grid's edge is
    // dropped: three lines pasted at row 52 write only the first.
    for (int i = 0; i < lines.size() && top + i < rowCount(); ++i) {
        const QStringList fields = lines.at(i).split(QLatin1Char('\t'));
        for (int j = 0; j < fields.size() && left + j < columnCount(); ++j) {
            QString field = fields.at(j);
            // Text with CR LF line ends leaves a carriage return on the last field of each line.
            field.remove(QLatin1Char('\r'));
            setFormula(top + i, left + j, field);
        }
    }
    QTimer::singleShot(0, this, &Spreadsheet::recalculate);
}

void Spreadsheet::selectCurrentRow()
{
    selectRow(currentRow());
}

void Spreadsheet::selectCurrentColumn()
{
    selectColumn(currentColumn());
}

void Spreadsheet::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    menu.addAction(m_undo);
    menu.addAction(m_redo);
    menu.addSeparator();
    menu.addAction(m_cut);
    menu.addAction(m_copy);
    menu.addAction(m_paste);
    menu.addAction(m_delete);
    menu.addSeparator();
    menu.addAction(m_selectAll);
    // exec() returns once the menu closes, so the menu can live on the stack; its actions belong
    // to the sheet and outlast it.
    menu.exec(event->globalPos());
}
