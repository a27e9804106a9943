#include "common/TestMain.h"

#include <QTest>

#include <ta_abstract.h>
#include <ta_libc.h>

#include <vector>

// The build compiles TA-Lib from the pinned sources; the program reaches it through the
// abstract interface, so that is what this checks.
class tst_TaLibLink : public QObject
{
    Q_OBJECT

private slots:
    // No shutdown afterwards: the studies library initialises TA-Lib once for the process,
    // and the other test classes of this executable use it after this one.
    void initTestCase() { QCOMPARE(TA_Initialize(), TA_SUCCESS); }

    void smaThroughAbstractInterface()
    {
        const TA_FuncHandle *handle = nullptr;
        QCOMPARE(TA_GetFuncHandle("SMA", &handle), TA_SUCCESS);
        const TA_FuncInfo *info = nullptr;
        QCOMPARE(TA_GetFuncInfo(handle, &info), TA_SUCCESS);
        QCOMPARE(QByteArray(info->group), QByteArray("Overlap Studies"));
        QCOMPARE(info->nbInput, 1u);
        QCOMPARE(info->nbOptInput, 1u);
        QCOMPARE(info->nbOutput, 1u);

        TA_ParamHolder *params = nullptr;
        QCOMPARE(TA_ParamHolderAlloc(handle, &params), TA_SUCCESS);
        const std::vector<double> close = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QCOMPARE(TA_SetInputParamRealPtr(params, 0, close.data()), TA_SUCCESS);
        QCOMPARE(TA_SetOptInputParamInteger(params, 0, 3), TA_SUCCESS);
        std::vector<double> out(close.size(), 0.0);
        QCOMPARE(TA_SetOutputParamRealPtr(params, 0, out.data()), TA_SUCCESS);
        TA_Integer begin = 0, count = 0;
        QCOMPARE(TA_CallFunc(params, 0, TA_Integer(close.size() - 1), &begin, &count), TA_SUCCESS);
        TA_ParamHolderFree(params);

        QCOMPARE(begin, 2);
        QCOMPARE(count, 8);
        for (int i = 0; i < count; ++i)
            QCOMPARE(out[size_t(i)], double(i + 2)); // mean of (i+1, i+2, i+3)
    }
};

VANTOREL_TEST_CLASS(tst_TaLibLink)
#include "tst_TaLibLink.moc"
