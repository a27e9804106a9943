#include "common/TestMain.h"

#include "StudyFixtures.h"
#include "studies/TAFuncInfo.h"
#include "studies/TAFunction.h"
#include "studies/TALib.h"

#include <QTest>

#include <ta_libc.h>

#include <memory>

// Run by tst_TaLibWrapper in a process of its own, where nothing has touched TA-Lib before:
// the wrapper's first use must initialise it, else the candlestick patterns come out wrong.
class tst_TaLibFreshProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VANTOREL_TALIB_FRESH_PROCESS"))
            QSKIP("runs in a process of its own, started by tst_TaLibWrapper");
    }

    void wrapperPatternsEqualDirectCallsAfterInitialisation_data()
    {
        QTest::addColumn<QString>("function");
        // First: a doji needs the body-doji candle setting, zero without initialisation.
        QTest::newRow("CDLDOJI") << "CDLDOJI";
        QTest::newRow("CDLENGULFING") << "CDLENGULFING";
        QTest::newRow("CDLHAMMER") << "CDLHAMMER";
    }

    void wrapperPatternsEqualDirectCallsAfterInitialisation()
    {
        QFETCH(QString, function);
        const auto bars = studyfixtures::volatileBars(500, 5);
        const int n = bars->size();

        // The wrapper first: for the first row it is the first use of TA-Lib in this process.
        std::unique_ptr<TAFuncInfo> info(TALib::funcInfo(function));
        TAFunction wrapped(info.get());
        wrapped.setInputPrice(0, *bars);
        QVERIFY(wrapped.exec());

        QCOMPARE(TA_Initialize(), TA_SUCCESS);
        std::vector<int> direct(size_t(n), 0);
        TA_Integer begin = 0, count = 0;
        TA_RetCode code = TA_BAD_PARAM;
        const double *o = bars->open.constData(), *h = bars->high.constData(), *l = bars->low.constData(),
                     *c = bars->close.constData();
        if (function == QLatin1String("CDLENGULFING"))
            code = TA_CDLENGULFING(0, n - 1, o, h, l, c, &begin, &count, direct.data());
        else if (function == QLatin1String("CDLDOJI"))
            code = TA_CDLDOJI(0, n - 1, o, h, l, c, &begin, &count, direct.data());
        else
            code = TA_CDLHAMMER(0, n - 1, o, h, l, c, &begin, &count, direct.data());
        QCOMPARE(code, TA_SUCCESS);

        QCOMPARE(wrapped.outBegIdx(), int(begin));
        QCOMPARE(wrapped.outNbElement(), int(count));
        int fired = 0;
        for (int k = 0; k < count; ++k) {
            QCOMPARE(wrapped.integerOutput(0).at(k), direct[size_t(k)]);
            fired += direct[size_t(k)] != 0;
        }
        // The fixture must make the pattern fire, or the comparison shows nothing.
        QVERIFY(fired > 0);
    }
};

VANTOREL_TEST_CLASS(tst_TaLibFreshProcess)
#include "tst_TaLibFreshProcess.moc"
