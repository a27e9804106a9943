/*
 * Checks the TA-Lib wrapper with Qt Test: looking functions up in the catalogue, running them over
 * bars, recomputing only the last bars after a tick, and the two item models that show functions
 * and their options. The helpers below build a function by name and register its inputs. A typical
 * test then sets options, calls exec and reads the outputs. A run lets its inputs go, so they must
 * be registered again before the next exec or execTail. Results are compared with hand-worked
 * numbers or with a second, newly built function run over all bars.
 */
#include "common/TestMain.h"

#include "StudyFixtures.h"
#include "studies/TAFuncGroup.h"
#include "studies/TAFuncInfo.h"
#include "studies/TAFuncTreeModel.h"
#include "studies/TAFunction.h"
#include "studies/TALib.h"
#include "studies/TAOptInputModel.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

// Large blocks TA-Lib's build had to take from the allocator for its temporary arrays.
extern "C" long vantorel_talib_fresh_blocks(void);

namespace {

// Gives a sine wave on a slow rise, so neighbouring values differ and a window shifted by one bar
// shows up in the results. It depends on the index alone: ramp(40) equals the first 40 values of
// ramp(100), and repeated calls agree exactly.
QVector<double> ramp(int n)
{
    QVector<double> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = 1.0 + 0.5 * std::sin(i * 0.3) + 0.01 * i;
    return v;
}

// The info is destroyed on return while the function lives on, so the tests rely on TAFunction not
// needing the caller's info once it is built. The look-up gives null for an unknown name and that
// is not checked here, so pass an exact catalogue name in upper case.
std::unique_ptr<TAFunction> makeFunction(const char *name)
{
    std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(QString::fromLatin1(name)));
    return std::make_unique<TAFunction>(info.get());
}

// Registers every input of the function from the bars: price inputs whole, real ones the closes.
void registerBars(TAFunction &f, const TACandles &bars)
{
    // CORREL, with two real inputs, gets the closes twice; ATR gets the bars through its one price
    // input.
    for (int i = 0; i < f.funcInfo().inputCount(); ++i) {
        if (f.funcInfo().inputParamInfo(i).type() == TA_Input_Price)
            f.setInputPrice(i, bars);
        else
            f.setInputReal(i, bars.close);
    }
}

// Compares results that may differ by rounding. Where bits must match, the stepped test uses
// memcmp instead.
bool sameValue(double a, double b)
{
    // NaN never compares equal, so two NaNs are matched here; a NaN against a number is a
    // difference.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The tolerance is absolute for small values and relative above 1: for values near 2000 it is
    // about 2e-6, for values near 0.001 it stays at 1e-9.
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

} // namespace

// Qt Test calls each private slot as a test, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without that ending. Tests build their own functions and models,
// so they do not depend on the order they run in.
class tst_TaLibWrapper : public QObject
{
    Q_OBJECT

private slots:
    void funcInfoDescribesSma()
    {
        // The look-up hands ownership to the caller, hence the unique_ptr here and in the other
        // tests.
        std::unique_ptr<TAFuncInfo> sma(TALib::funcInfo(QStringLiteral("SMA")));
        QVERIFY(sma);
        QCOMPARE(sma->name(), QStringLiteral("SMA"));
        QCOMPARE(sma->description(), QStringLiteral("Simple Moving Average"));
        QCOMPARE(sma->groupName(), QStringLiteral("Overlap Studies"));
        QCOMPARE(sma->inputCount(), 1);
        QCOMPARE(sma->optInputCount(), 1);
        QCOMPARE(sma->outputCount(), 1);
        QCOMPARE(sma->optInputs().size(), 1);
        QCOMPARE(sma->optInput(0).name(), QStringLiteral("optInTimePeriod"));
        QCOMPARE(sma->optInput(0).displayName(), QStringLiteral("Time Period"));
        QCOMPARE(sma->optInput(0).description(), QStringLiteral("Number of period"));
        QCOMPARE(sma->optInput(0).type(), int(TAOptInputParamInfo::IntegerRange));
        QCOMPARE(sma->optInput(0).defaultValue(), 30.0);
        QCOMPARE(sma->outputParamInfo(0).name(), QStringLiteral("outReal"));
        QCOMPARE(sma->outputParamInfo(0).type(), int(TAOutputParamInfo::Real));
        QCOMPARE(sma->inputParamInfo(0).type(), int(TA_Input_Real));
        QVERIFY(sma->handle());
        // Out of range: a description-less info, not a crash.
        QVERIFY(sma->inputParamInfo(1).isNull());
        // Indexes below zero and past the end both give a null description; the last check shows
        // that a valid index does not.
        QVERIFY(sma->outputParamInfo(-1).isNull());
        QVERIFY(sma->optInputParamInfo(3).isNull());
        QVERIFY(!sma->outputParamInfo(0).isNull());

        // Names are matched by case, and an empty or unknown name gives null. hasFunction must
        // agree with funcInfo on this.
        QVERIFY(!TALib::funcInfo(QStringLiteral("sma")));
        QVERIFY(!TALib::funcInfo(QString()));
        QVERIFY(!TALib::funcInfo(QStringLiteral("NOSUCHFUNCTION")));
        QVERIFY(TALib::hasFunction(QStringLiteral("MACD")));
        QVERIFY(!TALib::hasFunction(QStringLiteral("macd")));
        QVERIFY(!TALib::hasFunction(QString()));

        // A default-built info describes nothing: no name, zero counts and no handle.
        const TAFuncInfo empty;
        QVERIFY(empty.name().isEmpty());
        QCOMPARE(empty.optInputCount(), 0);
        QCOMPARE(empty.outputCount(), 0);
        QVERIFY(!empty.handle());
    }

    // Walks the two-level tree of groups and functions and compares it with the catalogue's own
    // list of names.
    void treeModelHoldsEveryFunctionByGroup()
    {
        TALib catalogue;
        TAFuncTreeModel model;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setTALib(&catalogue);
        QCOMPARE(reset.count(), 1);

        const QStringList names = studyfixtures::catalogueNames();
        QVERIFY(names.size() > 150);
        // Groups are expected in the order in which their first function appears in the catalogue,
        // not sorted by name.
        QStringList groupsInArrivalOrder;
        for (const QString &name : names) {
            std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(name));
            if (!groupsInArrivalOrder.contains(info->groupName()))
                groupsInArrivalOrder << info->groupName();
        }
        QCOMPARE(model.rowCount(), groupsInArrivalOrder.size());
        QCOMPARE(model.columnCount(), 2);

        int functions = 0;
        QSet<QString> seen;
        for (int g = 0; g < model.rowCount(); ++g) {
            // A group row has text in its first column only, no parent and no function info;
            // callers can use a null funcInfo to tell it from a function row.
            const QModelIndex group = model.index(g, 0);
            QCOMPARE(group.data().toString(), groupsInArrivalOrder.at(g));
            QVERIFY(model.index(g, 1).data().toString().isEmpty());
            QVERIFY(!model.parent(group).isValid());
            QVERIFY(!model.funcInfo(group));
            QVERIFY(model.rowCount(group) > 0);
            for (int f = 0; f < model.rowCount(group); ++f) {
                const QModelIndex function = model.index(f, 0, group);
                // Parent and index must be inverses of each other, or views lose track of expanded
                // rows.
                QCOMPARE(model.parent(function), group);
                QCOMPARE(model.rowCount(function), 0);
                TAFuncInfo *info = model.funcInfo(function);
                QVERIFY(info);
                QCOMPARE(info->groupName(), group.data().toString());
                QCOMPARE(function.data().toString(), info->name());
                QCOMPARE(model.index(f, 1, group).data().toString(), info->description());
                seen.insert(info->name());
                ++functions;
            }
        }
        // The first count is of rows and the second of distinct names. Both must equal the
        // catalogue's size, so no function is left out and none is listed twice.
        QCOMPARE(functions, names.size());
        QCOMPARE(seen.size(), names.size());
        // One past the last row and one past the last of the two columns give invalid indexes.
        QVERIFY(!model.index(model.rowCount(), 0).isValid());
        QVERIFY(!model.index(0, 2).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::ToolTipRole).isValid());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Description"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());

        // Bound once: a second catalogue adds nothing.
        TALib other;
        model.setTALib(&other);
        QCOMPARE(model.rowCount(), groupsInArrivalOrder.size());
    }

    void smaOfThirtyOverHundredValues()
    {
        auto sma = makeFunction("SMA");
        const QVector<double> values = ramp(100);
        sma->setInputReal(0, values);
        QCOMPARE(sma->setOptInput(0, 30), int(TA_SUCCESS));
        QCOMPARE(sma->sampleCount(), 100);
        QVERIFY(sma->exec());
        // The first average needs 30 values, so it falls on bar 29, and bars 29 to 99 make 71
        // results.
        QCOMPARE(sma->outBegIdx(), 29);
        QCOMPARE(sma->outNbElement(), 71);
        // The run has let its input go, so no samples are registered any more.
        QCOMPARE(sma->sampleCount(), 0);
        const QVector<double> &out = sma->realOutput(0);
        // The buffer is as long as the input, but the results are packed at its front: only the
        // first 71 entries count.
        QCOMPARE(out.size(), 100);
        for (int k : {0, 1, 35, 70}) {
            // Output k belongs to bar 29 + k, and its window is values k to k + 29. For k = 70
            // that is bar 99 and values 70 to 99.
            const int input = 29 + k;
            const double mean = std::accumulate(values.begin() + input - 29, values.begin() + input + 1, 0.0) / 30;
            QVERIFY2(sameValue(out.at(k), mean), qPrintable(QString::number(k)));
        }
        QCOMPARE(sma->errorString(), QStringLiteral("No error (TA_SUCCESS)"));
        QCOMPARE(sma->optInputValue(0), QVariant(30));
    }

    void badParameterFailsWithTaLibsText()
    {
        auto sma = makeFunction("SMA");
        sma->setInputReal(0, ramp(100));
        // Setting the option succeeds although SMA's period starts at 2: the range is checked by
        // the run, not by the setter.
        QCOMPARE(sma->setOptInput(0, 1), int(TA_SUCCESS));
        QVERIFY(!sma->exec());
        QCOMPARE(sma->returnCode(), int(TA_BAD_PARAM));
        QCOMPARE(sma->errorString(), QStringLiteral("A parameter is out of range (TA_BAD_PARAM)"));
        // An option of a type it does not have, or out of range, has no effect.
        QCOMPARE(sma->setOptInput(5, 3), 0);
        // Neither the failed run nor the refused option resets the stored period, so it still
        // reads 1.
        QCOMPARE(sma->optInputValue(0), QVariant(1));
    }

    void failedRunKeepsTheLastGoodOutputs()
    {
        auto sma = makeFunction("SMA");
        const QVector<double> values = ramp(100);
        sma->setInputReal(0, values);
        // No period is set, so the default of 30 applies and gives the same 71 results as above.
        QVERIFY(sma->exec());
        QCOMPARE(sma->outNbElement(), 71);
        // Kept apart from the function's own buffer, so a later change there cannot alter the
        // expected values.
        const QVector<double> good = sma->realOutput(0).mid(0, 71);
        // The series shrank and the run fails: the last good outputs stay, with their own bar
        // count, so their count is never read against shorter buffers.
        sma->setOptInput(0, 1);
        sma->setInputReal(0, ramp(40));
        QVERIFY(!sma->exec());
        QCOMPARE(sma->returnCode(), int(TA_BAD_PARAM));
        QCOMPARE(sma->outBegIdx(), 29);
        QCOMPARE(sma->outNbElement(), 71);
        QCOMPARE(sma->outputBarCount(), 100);
        QCOMPARE(sma->realOutput(0).size(), 100);
        QCOMPARE(sma->realOutput(0).mid(0, 71), good);
        // No tail of a run that failed.
        sma->setInputReal(0, values);
        // The input is back at the 100 bars of the kept outputs, yet the tail is refused: matching
        // lengths are not enough when the last run failed.
        QVERIFY(!sma->execTail(99));
    }

    // Start and end are what the caller asks for; begin and count are what SMA with its default
    // period must report over 100 values.
    void execClampsTheRange_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("begin");
        QTest::addColumn<int>("count");
        QTest::newRow("whole") << 0 << 99 << 29 << 71;
        QTest::newRow("before the first") << -50 << 99 << 29 << 71;
        QTest::newRow("past the last") << 0 << 5000 << 29 << 71;
        QTest::newRow("both") << -1 << 1000000 << 29 << 71;
        // The start lies past bar 29, so the look-back is covered by earlier bars and output
        // begins at 50 itself: 50 to 60 is 11 results.
        QTest::newRow("inside") << 50 << 60 << 50 << 11;
        QTest::newRow("last only") << 99 << 99 << 99 << 1;
    }

    void execClampsTheRange()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, begin);
        QFETCH(int, count);
        auto sma = makeFunction("SMA");
        sma->setInputReal(0, ramp(100));
        QVERIFY(sma->exec(start, end));
        QCOMPARE(sma->outBegIdx(), begin);
        QCOMPARE(sma->outNbElement(), count);
        // The buffer keeps the length of the whole input even when the range yields a single
        // result.
        QCOMPARE(sma->realOutput(0).size(), 100);
    }

    void missingOrEmptyInputsFail()
    {
        auto sma = makeFunction("SMA");
        QVERIFY(!sma->exec());
        QCOMPARE(sma->returnCode(), int(TA_INPUT_NOT_ALL_INITIALIZE));

        // An empty series counts as registered, so the error changes from a missing input to an
        // end index out of range.
        sma->setInputReal(0, QVector<double>());
        QVERIFY(!sma->exec());
        QCOMPARE(sma->returnCode(), int(TA_OUT_OF_RANGE_END_INDEX));

        // Each run needs its inputs again: the last run's are let go.
        sma->setInputReal(0, ramp(100));
        QVERIFY(sma->exec());
        QVERIFY(!sma->exec());
        QCOMPARE(sma->returnCode(), int(TA_INPUT_NOT_ALL_INITIALIZE));

        // An empty input bounds the run even when a longer one comes after it.
        auto correl = makeFunction("CORREL");
        correl->setInputReal(0, QVector<double>());
        correl->setInputReal(1, ramp(100));
        // The sample count is the length of the shortest input, whatever the order in which they
        // are set.
        QCOMPARE(correl->sampleCount(), 0);
        QVERIFY(!correl->exec());

        // An input of the wrong kind is refused and not counted.
        auto atr = makeFunction("ATR");
        atr->setInputReal(0, ramp(100));
        // ATR takes a price input, so a real one is refused. The error is already in returnCode
        // before any run.
        QCOMPARE(atr->returnCode(), int(TA_INVALID_PARAM_HOLDER_TYPE));
        QCOMPARE(atr->sampleCount(), 0);
        QVERIFY(!atr->exec());
    }

    void priceInputIsBoundByTheColumnsItReads()
    {
        auto bars = studyfixtures::volatileBars(100);
        // Only the low column is cut, so the count of 60 shows that the shortest column the
        // function reads sets the limit.
        bars->low.resize(60);
        auto atr = makeFunction("ATR");
        atr->setInputPrice(0, *bars);
        QCOMPARE(atr->sampleCount(), 60);
        QVERIFY(atr->exec());
        // Begin plus count is one past the last bar with a result, so the final result is on bar
        // 59.
        QCOMPARE(atr->outBegIdx() + atr->outNbElement(), 60);
        // Open is not read by ATR: a short open column does not bound it.
        auto bars2 = studyfixtures::volatileBars(100);
        bars2->open.resize(10);
        atr->setInputPrice(0, *bars2);
        QCOMPARE(atr->sampleCount(), 100);
    }

    void inputsLiveForTheRunAndAreLetGoAfter()
    {
        auto sma = makeFunction("SMA");
        sma->setOptInput(0, 3);
        {
            // The caller's series is gone before the run: the function holds it until then.
            const QVector<double> temporary{1, 2, 3, 4, 5, 6};
            // QVector shares its data between copies, so holding one keeps the six values alive
            // after the caller's vector goes out of scope.
            sma->setInputReal(0, temporary);
        }
        QVERIFY(sma->exec());
        // With a period of 3 the means are (1+2+3)/3 = 2 up to (4+5+6)/3 = 5, four results in all.
        QCOMPARE(sma->realOutput(0).mid(0, sma->outNbElement()), (QVector<double>{2, 3, 4, 5}));

        // After the run the series is the caller's alone again: writing it copies nothing.
        QVector<double> values = ramp(50);
        sma->setInputReal(0, values);
        QVERIFY(sma->exec());
        // The address is read through constData because the non-const data() could itself detach
        // the vector and hide what is tested.
        const double *before = values.constData();
        // Writing through the non-const operator detaches the vector if anything still shares its
        // data. An unchanged address shows that the function dropped its reference after the run.
        values[0] = 42;
        QCOMPARE(values.constData(), before);
    }

    void everyCatalogueFunctionRunsWithItsDefaults_data()
    {
        studyfixtures::addFunctionRows();
    }

    void everyCatalogueFunctionRunsWithItsDefaults()
    {
        QFETCH(QString, function);
        // Built once and shared by the rows of this test; it must stay unmodified.
        static const auto bars = studyfixtures::volatileBars(500);
        std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(function));
        QVERIFY(info);
        TAFunction f(info.get());
        registerBars(f, *bars);
        QCOMPARE(f.sampleCount(), 500);
        QVERIFY2(f.exec(), qPrintable(f.errorString()));
        QVERIFY(f.outNbElement() > 0);
        // Whatever the look-back, the results must reach the last of the 500 bars.
        QCOMPARE(f.outBegIdx() + f.outNbElement(), 500);
        for (int i = 0; i < info->outputCount(); ++i) {
            // An output is held in either the integer or the real buffers, so its type must be
            // checked before reading it.
            const bool integer = f.outputType(i) == TAOutputParamInfo::Integer;
            QCOMPARE(integer ? f.integerOutput(i).size() : f.realOutput(i).size(), 500);
        }
    }

    void tailRecomputableOnlyForWindowedFunctions_data()
    {
        // A windowed function computes its last bars from a limited stretch of input. A stepped
        // one carries state on from earlier bars. Rows with both columns false need a full run
        // after every tick.
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariantList>("options");
        QTest::addColumn<bool>("windowed");
        QTest::addColumn<bool>("stepped");
        QTest::newRow("SMA") << "SMA" << QVariantList() << true << false;
        QTest::newRow("WMA") << "WMA" << QVariantList() << true << false;
        QTest::newRow("BBANDS") << "BBANDS" << QVariantList() << true << false;
        // The fourth option is the moving average type and 1 stands for EMA, which depends on all
        // earlier bars; the default row above is windowed.
        QTest::newRow("BBANDS over an EMA") << "BBANDS" << QVariantList{20, 2.0, 2.0, 1} << false << false;
        QTest::newRow("MA simple") << "MA" << QVariantList{30, 0} << true << false;
        QTest::newRow("MA exponential") << "MA" << QVariantList{30, 1} << false << false;
        QTest::newRow("STOCH") << "STOCH" << QVariantList() << true << false;
        QTest::newRow("CCI") << "CCI" << QVariantList() << true << false;
        QTest::newRow("WILLR") << "WILLR" << QVariantList() << true << false;
        QTest::newRow("CDLENGULFING") << "CDLENGULFING" << QVariantList() << true << false;
        QTest::newRow("CDLDOJI") << "CDLDOJI" << QVariantList() << true << false;
        // Recursive: the last bar is stepped on from the state of the bars before it.
        QTest::newRow("EMA") << "EMA" << QVariantList() << false << true;
        QTest::newRow("RSI") << "RSI" << QVariantList() << false << true;
        QTest::newRow("MACD") << "MACD" << QVariantList() << false << true;
        QTest::newRow("ATR") << "ATR" << QVariantList() << false << true;
        QTest::newRow("RSI of 1") << "RSI" << QVariantList{1} << false << false;
        // TA-Lib runs a signal of 1 with a look-back of its own: the probe finds the steps off.
        QTest::newRow("MACD signal 1") << "MACD" << QVariantList{3, 4, 1} << false << false;
        // OBV and AD are running totals from the first bar on, so no fixed window gives their last
        // value.
        QTest::newRow("OBV") << "OBV" << QVariantList() << false << false;
        QTest::newRow("AD") << "AD" << QVariantList() << false << false;
        QTest::newRow("SAR") << "SAR" << QVariantList() << false << false;
        QTest::newRow("TRIX") << "TRIX" << QVariantList() << false << false;
    }

    void tailRecomputableOnlyForWindowedFunctions()
    {
        QFETCH(QString, function);
        QFETCH(QVariantList, options);
        QFETCH(bool, windowed);
        QFETCH(bool, stepped);
        auto f = makeFunction(qPrintable(function));
        // Options go in before the question is asked, because the answer depends on them: MA is
        // windowed with type 0 but not with type 1.
        for (int i = 0; i < options.size(); ++i)
            QCOMPARE(f->setOptInput(i, options.at(i)), int(TA_SUCCESS));
        // Either way of recomputing makes the tail available; lastBarStepped tells which of the
        // two it is.
        QCOMPARE(f->tailRecomputable(), windowed || stepped);
        QCOMPARE(f->lastBarStepped(), stepped);
    }

    void steppedLastBarIsAFullRunBitForBit_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QVariantList>("options");
        QTest::addColumn<int>("bars");
        QTest::newRow("EMA") << "EMA" << QVariantList() << 400;
        QTest::newRow("EMA 2") << "EMA" << QVariantList{2} << 50;
        QTest::newRow("EMA 200") << "EMA" << QVariantList{200} << 1000;
        QTest::newRow("RSI") << "RSI" << QVariantList() << 400;
        QTest::newRow("RSI 2") << "RSI" << QVariantList{2} << 60;
        // With 53 bars for a period of 50 only a few results exist, so stepping is tried close to
        // the look-back.
        QTest::newRow("RSI 50") << "RSI" << QVariantList{50} << 53;
        QTest::newRow("MACD") << "MACD" << QVariantList() << 400;
        QTest::newRow("MACD 5, 35, 5") << "MACD" << QVariantList{5, 35, 5} << 700;
        // Here the first period is longer than the second, the reverse of the usual order.
        QTest::newRow("MACD slow first") << "MACD" << QVariantList{26, 12, 9} << 300;
        QTest::newRow("MACD 3, 4, 2") << "MACD" << QVariantList{3, 4, 2} << 40;
        QTest::newRow("ATR") << "ATR" << QVariantList() << 400;
        QTest::newRow("ATR 2") << "ATR" << QVariantList{2} << 30;
    }

    // A tick of a recursive function recomputes the last bar only, and gives the bits of a run
    // over all bars: after each tick, after a new bar, and after the next ticks.
    void steppedLastBarIsAFullRunBitForBit()
    {
        QFETCH(QString, function);
        QFETCH(QVariantList, options);
        QFETCH(int, bars);
        auto series = studyfixtures::volatileBars(bars, 29);
        std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(function));
        TAFunction ticked(info.get());
        for (int i = 0; i < options.size(); ++i)
            ticked.setOptInput(i, options.at(i));
        QVERIFY(ticked.lastBarStepped());
        registerBars(ticked, *series);
        QVERIFY(ticked.exec());
        int step = 0;
        // Small moves, no move at all and very large ones. The first three tick the original last
        // bar, the other three a bar added at the fourth step.
        for (const double move : {0.004, -0.011, 0.0, 0.002, 1.5, -0.7}) {
            if (++step == 4) {
                // A new bar: a full run, then ticks into it again.
                series->append(series->at(series->size() - 1));
                series->timestamp.last() += 60000.0;
                registerBars(ticked, *series);
                // The bar count has grown by one, and execTail accepts only the count of the last
                // full run, so a full run must come first.
                QVERIFY(ticked.exec());
            }
            studyfixtures::tickLastBar(*series, move);
            registerBars(ticked, *series);
            QVERIFY(ticked.execTail(series->size() - 1));

            // A new function for each step, so nothing carried over from earlier ticks can reach
            // the expected values.
            TAFunction full(info.get());
            for (int i = 0; i < options.size(); ++i)
                full.setOptInput(i, options.at(i));
            registerBars(full, *series);
            QVERIFY(full.exec());
            QCOMPARE(ticked.outBegIdx(), full.outBegIdx());
            QCOMPARE(ticked.outNbElement(), full.outNbElement());
            // Compares the bytes of the results, which is stricter than sameValue: even a rounding
            // difference in the last bit fails. Entries past outNbElement hold no results and are
            // left out.
            for (int i = 0; i < info->outputCount(); ++i)
                QVERIFY2(std::memcmp(ticked.realOutput(i).constData(), full.realOutput(i).constData(),
                                     sizeof(double) * size_t(full.outNbElement()))
                             == 0,
                         qPrintable(QStringLiteral("output %1 after move %2").arg(i).arg(step)));
        }
        // Only the last bar is stepped: an earlier start is refused and changes nothing.
        registerBars(ticked, *series);
        QVERIFY(!ticked.execTail(series->size() - 2));
    }

    void tailRecomputationEqualsAFullRun_data()
    {
        studyfixtures::addFunctionRows();
    }

    // For every function the probe calls windowed, recomputing the last bars after a tick
    // gives what a run over all bars gives.
    void tailRecomputationEqualsAFullRun()
    {
        QFETCH(QString, function);
        auto bars = studyfixtures::volatileBars(500, 11);
        std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(function));
        TAFunction tail(info.get());
        // Asked with the default options. Stepped functions pass this check as well, so they are
        // also compared here.
        if (!tail.tailRecomputable())
            QSKIP("recursive or cumulative: recomputed in full");
        registerBars(tail, *bars);
        QVERIFY(tail.exec());
        // The order matters: the full run sees the old last bar, and only execTail, after the
        // inputs are registered again, sees the changed one.
        studyfixtures::tickLastBar(*bars, 0.003);
        registerBars(tail, *bars);
        // 499 is the index of the last of the 500 bars.
        QVERIFY(tail.execTail(499));

        TAFunction full(info.get());
        registerBars(full, *bars);
        QVERIFY(full.exec());
        QCOMPARE(tail.outBegIdx(), full.outBegIdx());
        QCOMPARE(tail.outNbElement(), full.outNbElement());
        for (int i = 0; i < info->outputCount(); ++i) {
            for (int k = 0; k < full.outNbElement(); ++k) {
                // Integer outputs must match exactly. Real ones get a tolerance, since a sum begun
                // at a later bar can round differently.
                if (full.outputType(i) == TAOutputParamInfo::Integer)
                    QCOMPARE(tail.integerOutput(i).at(k), full.integerOutput(i).at(k));
                else
                    QVERIFY2(sameValue(tail.realOutput(i).at(k), full.realOutput(i).at(k)),
                             qPrintable(QStringLiteral("output %1 at %2").arg(i).arg(k)));
            }
        }
    }

    // The temporary arrays TA-Lib allocates inside a run are as long as the history; a repeated
    // run gets the ones the last run freed instead of fresh pages.
    void repeatedRunsReuseTaLibsTemporaries_data()
    {
        QTest::addColumn<QString>("function");
        QTest::newRow("MACD") << "MACD";
        QTest::newRow("STOCH") << "STOCH";
        QTest::newRow("ATR") << "ATR";
    }

    void repeatedRunsReuseTaLibsTemporaries()
    {
        QFETCH(QString, function);
        auto bars = studyfixtures::volatileBars(100000, 3);
        auto f = makeFunction(qPrintable(function));
        registerBars(*f, *bars);
        QVERIFY(f->exec());
        // Read after the first run, which may have to allocate; only the three runs that follow
        // must leave the counter unchanged.
        const long fresh = vantorel_talib_fresh_blocks();
        for (int run = 0; run < 3; ++run) {
            registerBars(*f, *bars);
            QVERIFY(f->exec());
        }
        QCOMPARE(vantorel_talib_fresh_blocks(), fresh);
    }

    void execTailNeedsTheSameBars()
    {
        auto sma = makeFunction("SMA");
        auto bars = studyfixtures::volatileBars(100);
        sma->setInputReal(0, bars->close);
        QVERIFY(!sma->execTail(99)); // no full run yet
        sma->setInputReal(0, bars->close);
        QVERIFY(sma->exec());
        // Repeats the last bar, which makes 101 bars against the 100 of the last run.
        bars->append(bars->at(99));
        sma->setInputReal(0, bars->close);
        QVERIFY(!sma->execTail(100)); // a bar more than the last run
        // Cut back to 100 bars, the tail is accepted, so the refusal just before did not spoil the
        // state of the last full run.
        sma->setInputReal(0, bars->close.mid(0, 100));
        QVERIFY(sma->execTail(99));
        QCOMPARE(sma->outNbElement(), 71);
    }

    void optInputModelShowsOptionsAndDefaults()
    {
        TAOptInputModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // An empty list must not announce rows, as there is no valid first and last row to report.
        model.addOptInputs({});
        QCOMPARE(inserted.count(), 0);

        std::unique_ptr<TAFuncInfo> macd(TALib::funcInfo(QStringLiteral("MACD")));
        model.addOptInputs(macd->optInputs());
        QCOMPARE(inserted.count(), 1);
        // The signal's second and third arguments are the first and last new row: MACD's three
        // options take rows 0 to 2, and SMA's one is appended as row 3.
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 2);
        std::unique_ptr<TAFuncInfo> sma(TALib::funcInfo(QStringLiteral("SMA")));
        model.addOptInputs(sma->optInputs());
        QCOMPARE(inserted.at(1).at(1).toInt(), 3);
        QCOMPARE(inserted.at(1).at(2).toInt(), 3);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 2);
        // The list is flat, so a row has no children.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);

        // Held as a double, shown as the integer it is.
        QCOMPARE(model.value(3).userType(), int(QMetaType::Double));
        QCOMPARE(model.value(3).toDouble(), 30.0);
        QCOMPARE(model.index(3, 1).data().userType(), int(QMetaType::Int));
        QCOMPARE(model.index(3, 1).data().toInt(), 30);
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("Time Period"));
        QCOMPARE(model.index(3, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Number of period"));
        QCOMPARE(model.index(3, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Time Period, 2 - 100000"));
        QVERIFY(!model.index(3, 0).data(Qt::DecorationRole).isValid());

        // Only the value column can be edited; the name column is fixed.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0, 1), QStringLiteral("7")));
        QCOMPARE(changed.count(), 1);
        // The model keeps the text as it was entered and converts it only for display, where it
        // reads as the integer 7.
        QCOMPARE(model.value(0), QVariant(QStringLiteral("7")));
        QCOMPARE(model.index(0, 1).data().toInt(), 7);
        // Writing works through the edit role, the default of setData; any other role is refused,
        // as display is here.
        QVERIFY(!model.setData(model.index(0, 1), 8, Qt::DisplayRole));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
    }

    void optInputToolTipsListTheValueSet()
    {
        TAOptInputModel model;
        std::unique_ptr<TAFuncInfo> bbands(TALib::funcInfo(QStringLiteral("BBANDS")));
        model.addOptInputs(bbands->optInputs());
        QCOMPARE(model.index(1, 1).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Deviations up, -3e+37 - 3e+37, 2"));
        // A real-valued option keeps its type for display, unlike the integer period shown in the
        // test above.
        QCOMPARE(model.index(1, 1).data().userType(), int(QMetaType::Double));
        // Row 3 of BBANDS is a choice from a list, so the tool tip names each value instead of
        // giving a range. The start and the end of the list are checked.
        const QString maType = model.index(3, 1).data(Qt::ToolTipRole).toString();
        QVERIFY2(maType.startsWith(QStringLiteral("MA Type, 0 SMA, 1 EMA, 2 WMA, 3 DEMA")), qPrintable(maType));
        QVERIFY(maType.endsWith(QStringLiteral(", 8 T3")));
    }

    // Candlestick patterns read TA-Lib's candle settings, which only initialisation loads; a
    // fresh process shows whether the wrapper initialises TA-Lib before its first use.
    void candlePatternsInAFreshProcessMatchDirectCalls()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Goes into a copy of the environment, so only the child sees the variable.
        env.insert(QStringLiteral("VANTOREL_TALIB_FRESH_PROCESS"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        // Error output is merged in so that readAll below can show everything the child printed if
        // it fails.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts this same test program again with the name of another test class as its argument.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tst_TaLibFreshProcess")});
        QVERIFY(child.waitForFinished(120000));
        // The exit code means something only after a normal exit, so a crash of the child has to
        // be tested separately.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
    }
};

VANTOREL_TEST_CLASS(tst_TaLibWrapper)
#include "tst_TaLibWrapper.moc"
