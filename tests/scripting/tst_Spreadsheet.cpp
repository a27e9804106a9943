/*
 * Feeds texts into a Spreadsheet through setFormula, item edits and the clipboard, and checks what
 * comes out through the display role, which is where formulas are computed. Reads made before the
 * event loop turns belong to one pass, in which a cell keeps its value; endPass() closes the pass
 * and recalculate() also gives interrupted formulas another run. Tests that count evaluations or
 * interruptions therefore depend on the exact order of reads, edits and passes. Time limits are
 * set on the calculator's engine before the first read, and its interrupted signal is recorded by
 * a spy.
 */
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "CatchingScripts.h"
#include "MisbehavingScripts.h"
#include "StackShapes.h"
#include "SessionFixture.h"
#include "TestFiles.h"

#include "scripting/Cell.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptVantorelObject.h"
#include "scripting/Spreadsheet.h"
#include "tables/OfferTableProxyModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace scriptingtest;

namespace {

// Sets cells by name: {"A1", "12"}, ...
void fill(Spreadsheet &sheet, const QList<QPair<QString, QString>> &cells)
{
    // A failed QVERIFY returns from this helper and not from the calling test, which then goes on
    // with the remaining cells unset.
    for (const auto &cell : cells) {
        int row = 0, column = 0;
        QVERIFY(SheetCalculator::parseCellName(cell.first, &row, &column));
        sheet.setFormula(row, column, cell.second);
    }
}

// Reading the display role is what computes a formula, so a call here can run script code. The
// marker text keeps a cell without an item apart from one that shows an empty text.
QString shown(Spreadsheet &sheet, const QString &name)
{
    int row = 0, column = 0;
    if (!SheetCalculator::parseCellName(name, &row, &column) || !sheet.item(row, column))
        return QStringLiteral("<no cell>");
    return sheet.item(row, column)->data(Qt::DisplayRole).toString();
}

// Lets the event loop run once: what the grid read so far was one pass.
void endPass()
{
    QCoreApplication::processEvents();
}

// A global that was never defined is undefined, which toInt() turns into 0, so 0 also stands for
// "the script did not run".
int global(Spreadsheet &sheet, const char *name)
{
    return sheet.engine()->globalObject().property(QLatin1String(name)).toInt();
}

// The cell must exist, since its item is used without a check. Masking with Qt::AlignRight leaves
// the vertical alignment flags out of the answer.
bool rightAligned(Spreadsheet &sheet, const QString &name)
{
    int row = 0, column = 0;
    SheetCalculator::parseCellName(name, &row, &column);
    return sheet.item(row, column)->data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
}


} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot it is named after. The tests build their own Spreadsheet, so no cell or script global
// carries over; the clipboard does, which is why the paste tests fill it first.
class TestSpreadsheet : public QObject
{
    Q_OBJECT

private slots:
    void gridShape()
    {
        Spreadsheet sheet;
        QCOMPARE(sheet.rowCount(), 52);
        QCOMPARE(sheet.columnCount(), 26);
        QCOMPARE(sheet.horizontalHeaderItem(0)->text(), QStringLiteral("A"));
        QCOMPARE(sheet.horizontalHeaderItem(25)->text(), QStringLiteral("Z"));
        QCOMPARE(sheet.selectionMode(), QAbstractItemView::ContiguousSelection);
        // QTableWidget clones the prototype when it has to create an item itself, for example when
        // a user types into an empty position. Without it such an item would be a plain one that
        // knows nothing of formulas.
        QVERIFY(dynamic_cast<const Cell *>(sheet.itemPrototype()));
        // Rows and columns count from 0 and names from 1 and A, so the last position (51, 25) is
        // Z52.
        QCOMPARE(SheetCalculator::cellName(51, 25), QStringLiteral("Z52"));
    }

    void cellValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("right");
        QTest::newRow("number") << "12" << "12" << true;
        // A leading apostrophe makes the rest text: it is left out of the display and stays in the
        // edit text, and the cell aligns like text although it reads 12.
        QTest::newRow("quoted number is text") << "'12" << "12" << false;
        QTest::newRow("text") << "12abc" << "12abc" << false;
        // A numeric constant is shown as its number and not as typed, so 1e3 becomes 1000.
        QTest::newRow("exponent") << "1e3" << "1000" << true;
        QTest::newRow("formula") << "=1+2" << "3" << true;
        // Joining the two strings gives the string 12, which still counts as a number for
        // alignment. The result's content decides, not its script type.
        QTest::newRow("numeric string") << "='1'+'2'" << "12" << true;
        QTest::newRow("boolean") << "=1<2" << "1" << true;
        QTest::newRow("string") << "='a'+'b'" << "ab" << false;
        QTest::newRow("undefined") << "=undefined" << "#INVALID" << false;
        // An empty string is no valid formula result, although an empty constant is a valid cell
        // text (see deletedCellsReadUndefined).
        QTest::newRow("empty string") << "=''" << "#INVALID" << false;
        QTest::newRow("array") << "=[1,2]" << "#INVALID" << false;
        QTest::newRow("error") << "=nosuchname" << "#INVALID" << false;
        QTest::newRow("syntax error") << "=1+" << "#INVALID" << false;
        QTest::newRow("third") << "=1/3" << "0.3333333333333333" << true;
    }

    void cellValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, display);
        QFETCH(bool, right);
        Spreadsheet sheet;
        sheet.setFormula(0, 0, text);
        QCOMPARE(shown(sheet, QStringLiteral("A1")), display);
        QCOMPARE(rightAligned(sheet, QStringLiteral("A1")), right);
        // Editing shows the text, not the value.
        QCOMPARE(sheet.item(0, 0)->data(Qt::EditRole).toString(), text);
    }

    // The formulas read a fixed block: A1=1, B1=2, A2=3, B2=4 and the text 7 in C1. A single name
    // gives a value, while a range or list gives an array that has to be reduced to a value before
    // a cell can show it.
    void references_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("display");
        QTest::newRow("cell") << "=$('A1')" << "1";
        QTest::newRow("lower-case name") << "=$('a1') + $('b2')" << "5";
        QTest::newRow("range is an array") << "=$('A1:B2')" << "#INVALID";
        QTest::newRow("range length") << "=$('A1:B2').length" << "4";
        // Corners may come in either order; the block is read row by row from the top left, so the
        // result is 1, 2, 3, 4.
        QTest::newRow("reversed range order") << "=$('B2:A1').join('')" << "1234";
        // A range is cut at the last row, giving 52 entries, whereas a single name beyond the
        // grid, as with A53 below, gives undefined.
        QTest::newRow("row clamped") << "=$('A1:A99').length" << "52";
        QTest::newRow("column letter only") << "=typeof $('A')" << "undefined";
        QTest::newRow("empty reference") << "=$('').length" << "0";
        QTest::newRow("empty pieces dropped") << "=$('A1,,B1').length" << "2";
        QTest::newRow("list separators") << "=$('A1 B1|A2').join('')" << "123";
        QTest::newRow("negated") << "=$('-B2')" << "-4";
        // C1 holds text, so there is nothing to negate even though its characters are a digit.
        QTest::newRow("negated text") << "=typeof $('-C1')" << "undefined";
        QTest::newRow("missing cell") << "=typeof $('D9')" << "undefined";
        // undefined + 1 is NaN in script, and the cell displays that as nan instead of #INVALID.
        QTest::newRow("missing cell arithmetic") << "=$('D9') + 1" << "nan";
        QTest::newRow("two-letter column") << "=typeof $('AA1')" << "undefined";
        QTest::newRow("beyond the grid") << "=typeof $('A53')" << "undefined";
        QTest::newRow("sum of range") << "=$('A1:B2').reduce(function(a, b){ return a + b; })" << "10";
    }

    void references()
    {
        QFETCH(QString, formula);
        QFETCH(QString, display);
        Spreadsheet sheet;
        fill(sheet, {{"A1", "1"}, {"B1", "2"}, {"A2", "3"}, {"B2", "4"}, {"C1", "'7"}, {"E5", formula}});
        QCOMPARE(shown(sheet, QStringLiteral("E5")), display);
    }

    // Circular references must come to an end with NaN and not recurse until the stack is gone. D1
    // lies outside the loop between B1 and C1 but takes its value from it, so it shows nan as
    // well.
    void selfReferenceEnds()
    {
        Spreadsheet sheet;
        fill(sheet, {{"A1", "=$('A1')+1"}, {"B1", "=$('C1')+1"}, {"C1", "=$('B1')+1"}, {"D1", "=$('B1')"}});
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("nan"));
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("nan"));
        QCOMPARE(shown(sheet, QStringLiteral("C1")), QStringLiteral("nan"));
        QCOMPARE(shown(sheet, QStringLiteral("D1")), QStringLiteral("nan"));
    }

    void editsReachDependentCells()
    {
        Spreadsheet sheet;
        fill(sheet, {{"A1", "1"}, {"A2", "=$('A1')*2"}, {"A3", "=$('A2')+$('A1')"}});
        QCOMPARE(shown(sheet, QStringLiteral("A3")), QStringLiteral("3"));
        // This is the path an item editor takes, without setFormula. With A1=5, A2 becomes 10 and
        // A3 becomes 10+5=15.
        sheet.item(0, 0)->setData(Qt::EditRole, QStringLiteral("5"));
        QCOMPARE(shown(sheet, QStringLiteral("A3")), QStringLiteral("15"));
        sheet.setFormula(0, 0, QStringLiteral("=10"));
        QCOMPARE(shown(sheet, QStringLiteral("A3")), QStringLiteral("30"));
        // A global changed by a script counts after Calculate.
        sheet.calculator()->runScript(QStringLiteral("var rate = 2;"));
        // Row 1, column 1 is B2. A1 is 10 by now, so the rates 2 and 3 give 20 and 30.
        sheet.setFormula(1, 1, QStringLiteral("=rate * $('A1')"));
        QCOMPARE(shown(sheet, QStringLiteral("B2")), QStringLiteral("20"));
        // Evaluating on the engine directly tells the sheet nothing, so the value kept for this
        // pass would still be shown without recalculate().
        sheet.engine()->evaluate(QStringLiteral("rate = 3;"));
        sheet.recalculate();
        QCOMPARE(shown(sheet, QStringLiteral("B2")), QStringLiteral("30"));
    }

    // The formulas add up the two cells above and count their own runs through the comma operator.
    // If values were not kept within a pass, the double reference would make the number of runs
    // grow exponentially with the row.
    void fibonacciColumnIsComputedOncePerCell()
    {
        Spreadsheet sheet;
        sheet.setFormula(0, 0, QStringLiteral("1"));
        sheet.setFormula(1, 0, QStringLiteral("1"));
        sheet.engine()->evaluate(QStringLiteral("var evaluations = 0;"));
        // The row index r counts from 0 while names count from 1, so r=2 is cell A3 and refers to
        // A1 and A2. Rows 2 to 51 make 50 formulas, hence the steps of 50 in the counter.
        for (int r = 2; r < 52; ++r)
            sheet.setFormula(r, 0, QStringLiteral("=(evaluations++, $('A%1') + $('A%2'))").arg(r - 1).arg(r));
        // Reading the last cell first pulls in the whole column by recursion. The expected value
        // does not fit into 32 bits, and with the default precision of 6 digits QString::number
        // would write it with an exponent.
        QCOMPARE(shown(sheet, QStringLiteral("A52")), QString::number(32951280099.0, 'g', 17));
        QCOMPARE(global(sheet, "evaluations"), 50);
        for (int r = 0; r < 52; ++r)
            shown(sheet, QStringLiteral("A%1").arg(r + 1));
        QCOMPARE(global(sheet, "evaluations"), 50);
        // The next pass computes the column afresh, once per cell again, whatever the order.
        endPass();
        for (int r = 0; r < 52; ++r)
            shown(sheet, QStringLiteral("A%1").arg(r + 1));
        QCOMPARE(global(sheet, "evaluations"), 100);
        endPass();
        // One paint of the whole column is one pass.
        sheet.resize(300, 2000);
        // grab() renders the widget, which reads the cells in view. The height has to bring row 52
        // into view, because without reading its formula the count would stay below 150.
        sheet.grab();
        QCOMPARE(global(sheet, "evaluations"), 150);
    }

    // Formulas are computed when they are read: values that change outside the sheet show at
    // the next pass, without an edit or Calculate.
    void formulasOverChangingDataAreFresh()
    {
        Spreadsheet sheet;
        sheet.engine()->evaluate(QStringLiteral("var level = 1;"));
        fill(sheet, {{"A1", "=level * 10"}, {"A2", "=Math.random()"}, {"A3", "=Date.now()"}, {"B1", "=$('A1') + 1"}});
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("11"));
        const QString random = shown(sheet, QStringLiteral("A2"));
        // Within a pass a cell keeps its value.
        QCOMPARE(shown(sheet, QStringLiteral("A2")), random);
        // The change is made in the middle of a pass, so B1 has to stay at 1*10+1=11 for now.
        sheet.engine()->evaluate(QStringLiteral("level = 2;"));
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("11"));
        // QTRY_COMPARE runs the event loop between its attempts, which ends the pass; the next
        // read then gives 2*10+1=21. A plain QCOMPARE would still see 11.
        QTRY_COMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("21"));
        QTRY_VERIFY(shown(sheet, QStringLiteral("A2")) != random);
        const QString now = shown(sheet, QStringLiteral("A3"));
        QTRY_VERIFY(shown(sheet, QStringLiteral("A3")) != now);
    }

    void offerPricesShowAsTheyChange()
    {
        // Declared before the sheet and so destroyed after it, because the sheet's engine is given
        // a bare pointer to the facade.
        SessionFixture f(true);
        QVERIFY(f.login());
        Spreadsheet sheet;
        ScriptVantorelObject::install(sheet.engine(), f.facade.get());
        fill(sheet, {{"A1", "=OfferTable.bid(OfferTable.findRowByInstrument('EUR/USD'))"},
                     {"A2", "=($('A1') * 10000).toFixed(0)"}});
        OfferTableProxyModel *offers = f.facade->offerTableModel();
        const QPersistentModelIndex row = offers->findRowByInstrument(QStringLiteral("EUR/USD"));
        QVERIFY(row.isValid());
        haverlund::brokerconnect::Offer offer = offers->records().at(row.row());
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QVariant(offer.bid).toString());
        // The first two bids both round to 12346 in A2 and differ only in A1, so A1 is the cell
        // that shows whether the update has arrived. The third gives 12299.
        for (const double bid : {1.23456, 1.23461, 1.2299}) {
            offer.bid = bid;
            offer.ask = bid + 0.0001;
            offers->slotUpdate(offer);
            QTRY_COMPARE(shown(sheet, QStringLiteral("A1")), QVariant(bid).toString());
            // A2 is read right after A1 without another turn of the event loop, so both must come
            // from the same bid.
            QCOMPARE(shown(sheet, QStringLiteral("A2")), QString::number(qRound(bid * 10000)));
        }
    }

    // B1 is read first and pulls in A1, which never ends. The report names B1, the formula whose
    // reading started the run, while both cells count as stopped.
    void endlessFormulaIsInterruptedAndReported()
    {
        Spreadsheet sheet;
        sheet.calculator()->engine()->setTimeLimit(150);
        QSignalSpy reports(sheet.calculator(), &SheetCalculator::interrupted);
        fill(sheet, {{"A1", "=(function(){ while(true){} })()"}, {"B1", "=$('A1')"}, {"C1", "=2"}, {"D1", "3"}});
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("#INVALID"));
        // One interruption gives one report, however many formulas were waiting for the endless
        // one.
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.at(0).at(0).toString(),
                 QStringLiteral("Formula in B1: Script interrupted: it ran longer than 150 ms. "
                                "Formulas not reached show #INVALID until the next edit or Calculate."));
        QVERIFY(sheet.calculator()->isStopped(0, 0));
        QVERIFY(sheet.calculator()->isStopped(0, 1));
        // The pass's time is spent: a formula it did not reach waits for the next recalculation,
        // and constants show.
        QCOMPARE(shown(sheet, QStringLiteral("C1")), QStringLiteral("#INVALID"));
        QCOMPARE(shown(sheet, QStringLiteral("D1")), QStringLiteral("3"));
        // Kept until the next edit: the window does not stall on every repaint.
        endPass();
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("#INVALID"));
        QCOMPARE(shown(sheet, QStringLiteral("C1")), QStringLiteral("#INVALID"));
        // Further reads after the pass has ended neither run the endless formula again nor report
        // it again.
        QCOMPARE(reports.count(), 1);
        // Editing a single cell frees the other stopped formulas too: C1 does not refer to A1 and
        // still gets its value back.
        sheet.setFormula(0, 0, QStringLiteral("=5"));
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("5"));
        QCOMPARE(shown(sheet, QStringLiteral("C1")), QStringLiteral("2"));
        QVERIFY(!sheet.calculator()->isStopped(0, 1));
    }

    // A formula that catches the interruption at every level of a recursion and calls on.
    void formulaThatCatchesIsInterrupted_data() { scriptingtest::addRetryExpressions(); }

    // The expressions catch the interruption in script and carry on, so the stop must hold against
    // try/catch. B1 then checks that catching an ordinary exception still works afterwards: 2+1=3.
    void formulaThatCatchesIsInterrupted()
    {
        QFETCH(QString, expression);
        Spreadsheet sheet;
        sheet.calculator()->engine()->setTimeLimit(150);
        QSignalSpy reports(sheet.calculator(), &SheetCalculator::interrupted);
        fill(sheet, {{"A1", QLatin1Char('=') + expression},
                     {"B1", "=(function() { try { throw 2 } catch (e) { return e + 1 } })()"}});
        // Started after fill(), as the formula does not run until shown() reads it. Processor time
        // is compared instead of elapsed time, so that other load on the machine does not fail the
        // test.
        const vantorel::test::ThreadCpuClock cpu;
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("#INVALID"));
        QVERIFY2(cpu.usedMs() < 150 + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QCOMPARE(reports.count(), 1);
        QVERIFY(reports.at(0).at(0).toString().startsWith(QStringLiteral("Formula in A1: Script interrupted")));
        // The stop has used up the time of this recalculation; without a new one B1 would show
        // #INVALID as a formula that was not reached.
        sheet.recalculate();
        endPass();
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("3"));
    }

    // Formulas that froze or crashed the program show #INVALID, a stop is reported, and the
    // sheet goes on.
    void misbehavingFormulaEndsWithAnError_data() { scriptingtest::addMisbehavingScripts(); }

    // The rows hold both kinds of failure: scripts stopped by the time limit, which must be
    // reported once, and scripts that end with an error by themselves, which must neither be
    // reported nor count as stopped.
    void misbehavingFormulaEndsWithAnError()
    {
        QFETCH(QString, expression);
        QFETCH(bool, interrupted);
        QFETCH(int, limit);
        Spreadsheet sheet;
        sheet.calculator()->engine()->setTimeLimit(limit);
        QSignalSpy reports(sheet.calculator(), &SheetCalculator::interrupted);
        fill(sheet, {{"A1", QLatin1Char('=') + expression}, {"B1", "=1+2"}});
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("#INVALID"));
        QCOMPARE(reports.count(), interrupted ? 1 : 0);
        if (interrupted)
            QVERIFY(reports.at(0).at(0).toString().startsWith(QStringLiteral("Formula in A1: Script interrupted")));
        else
            QVERIFY(!sheet.calculator()->isStopped(0, 0));
        QCoreApplication::processEvents();
        // Gives B1 a fresh budget in the rows where A1 was interrupted. A1 is not read again, so
        // it cannot spend the new one.
        sheet.recalculate();
        endPass();
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("3"));
    }

    // The shapes that ended the program through the engine's stack, as a formula.
    void stackShapeFormulaEndsWithinTheStack_data() { scriptingtest::addStackShapes(); }

    void stackShapeFormulaEndsWithinTheStack()
    {
        VANTOREL_ROW_IN_CHILD("TestSpreadsheet");
        QFETCH(QString, expression);
        QFETCH(QString, expected);
        Spreadsheet sheet;
        sheet.calculator()->engine()->setTimeLimit(scriptingtest::kStackShapeLimit);
        fill(sheet, {{"A1", QLatin1Char('=') + scriptingtest::shapeText(expression)}, {"B1", "=1+2"}});
        const QString text = shown(sheet, QStringLiteral("A1"));
        // The data gives the beginning of the expected text, and a failure message is cut to 300
        // characters because a result may be very long.
        QVERIFY2(text.startsWith(expected), qPrintable(text.left(300)));
        // No recalculate() comes in between, so A1 must have ended without using up the time that
        // B1 needs.
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("3"));
    }

    // The value of a formula is read within its time: a getter there runs script code.
    void formulaWhoseValueNeverEndsIsInterrupted()
    {
        Spreadsheet sheet;
        sheet.calculator()->engine()->setTimeLimit(scriptingtest::kShortLimit);
        QSignalSpy reports(sheet.calculator(), &SheetCalculator::interrupted);
        fill(sheet, {{"A1", "=({ get a() { for (;;) {} } })"}});
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("#INVALID"));
        QCOMPARE(reports.count(), 1);
        QVERIFY(reports.at(0).at(0).toString().startsWith(QStringLiteral("Formula in A1: Script interrupted")));
    }

    // One budget for all formulas of a recalculation: endless formulas do not add up.
    void endlessFormulasShareOneBudget()
    {
        Spreadsheet sheet;
        sheet.calculator()->engine()->setTimeLimit(150);
        sheet.engine()->evaluate(QStringLiteral("var started = 0;"));
        QSignalSpy reports(sheet.calculator(), &SheetCalculator::interrupted);
        for (int r = 0; r < 5; ++r)
            sheet.setFormula(r, 0, QStringLiteral("=(started++, (function(){ for(;;){} })())"));
        for (int r = 0; r < 5; ++r)
            QCOMPARE(shown(sheet, QStringLiteral("A%1").arg(r + 1)), QStringLiteral("#INVALID"));
        // The first formula uses up the 150 ms and the other four are marked without being
        // started. With a limit for each formula the window would stand still for 750 ms.
        QCOMPARE(global(sheet, "started"), 1);
        QCOMPARE(reports.count(), 1);
        // Later passes run none of them again; Calculate gives them one budget again.
        endPass();
        for (int r = 0; r < 5; ++r)
            shown(sheet, QStringLiteral("A%1").arg(r + 1));
        QCOMPARE(global(sheet, "started"), 1);
        sheet.recalculate();
        for (int r = 0; r < 5; ++r)
            shown(sheet, QStringLiteral("A%1").arg(r + 1));
        // Calculate lets one more formula start, which again spends the whole budget: 1+1 starts
        // and a second report.
        QCOMPARE(global(sheet, "started"), 2);
        QCOMPARE(reports.count(), 2);
        // A formula after a slow one gets what is left of the budget and is told so.
        sheet.calculator()->engine()->setTimeLimit(1000);
        // Setting the cells is an edit and so opens a new budget. B1 takes about 50 of the 1000 ms
        // and B2 is stopped when the rest is gone, so the report speaks of the recalculation and
        // not of the formula. The endless formulas in column A are not read here and take no
        // share.
        fill(sheet, {{"B1", "=(function(){ var t = Date.now(); while (Date.now() - t < 50) {} return 1; })()"},
                     {"B2", "=(function(){ for(;;){} })()"}});
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("1"));
        QCOMPARE(shown(sheet, QStringLiteral("B2")), QStringLiteral("#INVALID"));
        QCOMPARE(reports.count(), 3);
        QCOMPARE(reports.last().at(0).toString(),
                 QStringLiteral("Formula in B2: Script interrupted: the recalculation ran longer than 1 s. "
                                "Formulas not reached show #INVALID until the next edit or Calculate."));
    }

    void deletedCellsReadUndefined()
    {
        Spreadsheet sheet;
        // Setting an empty text still creates a cell, which reads as an empty string. Deleting
        // removes the item itself, and the reference then reads undefined.
        fill(sheet, {{"A1", ""}, {"B1", "=typeof $('A1')"}});
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("string"));
        sheet.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
        sheet.del();
        QVERIFY(!sheet.item(0, 0));
        QCOMPARE(shown(sheet, QStringLiteral("B1")), QStringLiteral("undefined"));
    }

    void copyAndPasteFormulas()
    {
        Spreadsheet sheet;
        fill(sheet, {{"B2", "1"}, {"C2", "=$('B2')+1"}, {"B3", "'x"}});
        sheet.setRangeSelected(QTableWidgetSelectionRange(1, 1, 2, 2), true);
        sheet.copy();
        // Tabs separate columns and a line feed separates rows, with none after the last row. C3
        // has no item and becomes an empty field, and formulas are copied as text, not as values.
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("1\t=$('B2')+1\n'x\t"));
        sheet.clearSelection();
        sheet.setRangeSelected(QTableWidgetSelectionRange(4, 3, 4, 3), true);
        sheet.paste();
        QCOMPARE(sheet.formula(4, 3), QStringLiteral("1"));
        // References are pasted unchanged and not shifted with the cell: the copy in E5 still
        // refers to B2 and shows 1+1=2.
        QCOMPARE(sheet.formula(4, 4), QStringLiteral("=$('B2')+1"));
        QCOMPARE(sheet.formula(5, 3), QStringLiteral("'x"));
        // The empty field creates a cell with an empty text instead of leaving the position
        // without an item.
        QVERIFY(sheet.item(5, 4));
        QCOMPARE(sheet.formula(5, 4), QString());
        QCOMPARE(shown(sheet, QStringLiteral("E5")), QStringLiteral("2"));
    }

    // Pasting 3 by 3 fields at Y51 leaves room for two rows and two columns, so a, b, d and e are
    // stored. The other five are dropped and must not wrap into other rows; counting all items
    // proves it.
    void pasteDropsWhatFallsOutside()
    {
        Spreadsheet sheet;
        QApplication::clipboard()->setText(QStringLiteral("a\tb\tc\nd\te\tf\ng\th\ti"));
        sheet.setRangeSelected(QTableWidgetSelectionRange(50, 24, 50, 24), true);
        sheet.paste();
        QCOMPARE(sheet.formula(50, 24), QStringLiteral("a"));
        QCOMPARE(sheet.formula(50, 25), QStringLiteral("b"));
        QCOMPARE(sheet.formula(51, 25), QStringLiteral("e"));
        int cells = 0;
        for (int r = 0; r < 52; ++r)
            for (int c = 0; c < 26; ++c)
                cells += sheet.item(r, c) ? 1 : 0;
        QCOMPARE(cells, 4);
    }

    // The line end closes the first row and does not open a second one, which would overwrite A2
    // with an empty text. Its carriage return must not stay attached to the last field either.
    void pasteOfALineWithItsLineEndLeavesTheNextRow()
    {
        Spreadsheet sheet;
        fill(sheet, {{"A2", "keep"}});
        QApplication::clipboard()->setText(QStringLiteral("one\ttwo\r\n"));
        sheet.setCurrentCell(0, 0);
        sheet.paste();
        QCOMPARE(sheet.formula(0, 0), QStringLiteral("one"));
        QCOMPARE(sheet.formula(0, 1), QStringLiteral("two"));
        QCOMPARE(sheet.formula(1, 0), QStringLiteral("keep"));
    }

    void pasteWithoutSelectionUsesTheCurrentCell()
    {
        Spreadsheet sheet;
        sheet.setCurrentCell(3, 2);
        // clearSelection() leaves the current cell in place, and the paste falls back to it.
        sheet.clearSelection();
        QApplication::clipboard()->setText(QStringLiteral("9"));
        sheet.paste();
        QCOMPARE(sheet.formula(3, 2), QStringLiteral("9"));
    }

    void cutMovesTheTexts()
    {
        Spreadsheet sheet;
        fill(sheet, {{"A1", "=1+1"}});
        sheet.setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
        sheet.cut();
        QVERIFY(!sheet.item(0, 0));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("=1+1"));
    }

    void rowAndColumnSelection()
    {
        Spreadsheet sheet;
        sheet.setCurrentCell(4, 2);
        QCOMPARE(sheet.currentLocation(), QStringLiteral("C5"));
        sheet.selectCurrentRow();
        QCOMPARE(sheet.selectedRange().rowCount(), 1);
        QCOMPARE(sheet.selectedRange().columnCount(), 26);
        QCOMPARE(sheet.selectedRange().topRow(), 4);
        // A second sheet is used so that the row selected before cannot influence the column
        // selection.
        Spreadsheet other;
        other.setCurrentCell(4, 2);
        other.selectCurrentColumn();
        QCOMPARE(other.selectedRange().rowCount(), 52);
        QCOMPARE(other.selectedRange().columnCount(), 1);
        QCOMPARE(other.selectedRange().leftColumn(), 2);
    }

    // Copied text uses tabs and line ends between cells and rows, so a cell containing one would
    // come back as several. Such an edit is refused as a whole and the former text stays, instead
    // of being stored without the characters.
    void tabsAndLineBreaksAreNotStored()
    {
        Spreadsheet sheet;
        sheet.setFormula(0, 0, QStringLiteral("ok"));
        sheet.item(0, 0)->setData(Qt::EditRole, QStringLiteral("a\tb"));
        QCOMPARE(sheet.formula(0, 0), QStringLiteral("ok"));
        sheet.item(0, 0)->setData(Qt::EditRole, QStringLiteral("=1+\n2"));
        QCOMPARE(sheet.formula(0, 0), QStringLiteral("ok"));
        QVERIFY(!Cell::isStorable(QStringLiteral("a\rb")));
    }

    // Relative names are looked up in the sheet's folder and in the scripts folder. A path leading
    // out of them by a parent step, as an absolute name or through a link must give an error.
    void requireStaysInItsFolders()
    {
        QTemporaryDir root(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("require-XXXXXX")));
        QDir(root.path()).mkpath(QStringLiteral("sheets/lib"));
        QDir(root.path()).mkpath(QStringLiteral("scripts"));
        writeFile(root.filePath(QStringLiteral("sheets/lib/near.js")), "var near = 1;");
        writeFile(root.filePath(QStringLiteral("scripts/shared.js")), "var shared = 2;");
        writeFile(root.filePath(QStringLiteral("outside.js")), "var outside = 3;");
        // The link itself lies inside the sheet's folder, so the check has to go by the file it
        // points to and not by its name.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("outside.js")), root.filePath(QStringLiteral("sheets/link.js"))));

        Spreadsheet sheet;
        SheetCalculator *calc = sheet.calculator();
        calc->setSheetFolder(root.filePath(QStringLiteral("sheets")));
        calc->setScriptsFolder(root.filePath(QStringLiteral("scripts")));
        auto global = [&](const char *name) {
            return sheet.engine()->globalObject().property(QLatin1String(name)).toInt();
        };
        QVERIFY(!calc->runScript(QStringLiteral("require('lib/near.js')")).isError());
        QCOMPARE(global("near"), 1);
        QVERIFY(!calc->runScript(QStringLiteral("require('shared.js')")).isError());
        QCOMPARE(global("shared"), 2);
        for (const QString &path : {QStringLiteral("../outside.js"), root.filePath(QStringLiteral("outside.js")),
                                    QStringLiteral("link.js")}) {
            const QJSValue result = calc->runScript(QStringLiteral("require('%1')").arg(path));
            QVERIFY2(result.isError(), qPrintable(path));
            QVERIFY(result.toString().contains(QStringLiteral("outside the sheet's folder")));
        }
        // The error alone would not show that the file was left unread; the global staying
        // undefined, read as 0, shows that its script did not run.
        QCOMPARE(global("outside"), 0);
        // A missing file does nothing.
        QVERIFY(!calc->runScript(QStringLiteral("require('none.js')")).isError());
    }

    // The formula assigns a global, so ran tells whether it was evaluated and not just whether its
    // value was hidden. Switching formulas on again takes effect at the next read, without an edit
    // or Calculate.
    void formulasOffShowTheirText()
    {
        Spreadsheet sheet;
        sheet.engine()->evaluate(QStringLiteral("var ran = 0;"));
        fill(sheet, {{"A1", "=(ran = 1)"}, {"A2", "5"}});
        sheet.calculator()->setFormulasEnabled(false);
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("=(ran = 1)"));
        QCOMPARE(shown(sheet, QStringLiteral("A2")), QStringLiteral("5"));
        QCOMPARE(sheet.engine()->globalObject().property(QStringLiteral("ran")).toInt(), 0);
        sheet.calculator()->setFormulasEnabled(true);
        QCOMPARE(shown(sheet, QStringLiteral("A1")), QStringLiteral("1"));
        QCOMPARE(sheet.engine()->globalObject().property(QStringLiteral("ran")).toInt(), 1);
    }
};

// The moc include has to follow the class, because a Q_OBJECT class declared in a .cpp file gets
// its meta-object code that way.
VANTOREL_TEST_CLASS(TestSpreadsheet)
#include "tst_Spreadsheet.moc"
