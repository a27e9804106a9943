/*
 * Asks the simulated broker for EUR/USD bars of many timeframes and checks that each returned bar
 * starts where CandlePeriod::getCandle puts a candle start. One logged-in session, made in
 * initTestCase, serves all data rows. For each code the test sends a request, waits for its answer
 * through the response recorder, and converts bar dates from UTC to New York time before
 * comparing.
 */
#include "common/TestMain.h"
#include "OleTestUtil.h"
#include "SdkTestHarness.h"

#include <QtTest>

// The program resamples history with the candle-period utilities; the broker's own bars of
// every timeframe must start exactly where those utilities put a candle start.
class HistoryAlignmentTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void barsStartOnCandleStarts_data();
    void barsStartOnCandleStarts();

private:
    sdktest::Harness m_h;
    BCPtr<sdktest::ResponseRecorder> m_responses;
    BCPtr<sdktest::StatusRecorder> m_status;
};

void HistoryAlignmentTest::initTestCase()
{
    QString error;
    QVERIFY2(m_h.init(&error), qPrintable(error));
    // Assigning a new object adopts its creation reference, so no release is needed later.
    m_responses = new sdktest::ResponseRecorder;
    m_status = new sdktest::StatusRecorder;
    m_h.session->subscribeResponse(m_responses);
    m_h.session->subscribeSessionStatus(m_status);
    QVERIFY(m_h.session->login("tester", "test-pass", "", "Demo"));
    // The status arrives through a callback on another thread, so the test polls for it instead of
    // reading it once.
    QTRY_COMPARE(m_status->last(), int(IBCSessionStatus::Connected));
}

void HistoryAlignmentTest::cleanupTestCase()
{
    // Unsubscribes while session and recorders both still exist; the members are destroyed after
    // this.
    m_h.session->unsubscribeResponse(m_responses);
    m_h.session->unsubscribeSessionStatus(m_status);
}

void HistoryAlignmentTest::barsStartOnCandleStarts_data()
{
    QTest::addColumn<QByteArray>("code");
    for (const char *code : {"m1", "m5", "m15", "m30", "H1", "H2", "H3", "H4", "H6", "H8", "D1", "W1", "M1"})
        QTest::newRow(code) << QByteArray(code);
}

void HistoryAlignmentTest::barsStartOnCandleStarts()
{
    QFETCH(QByteArray, code);
    BCPtr<IBCRequestFactory> factory(m_h.session->getRequestFactory());
    BCPtr<IBCTimeframeCollection> timeframes(factory->getTimeFrameCollection());
    BCPtr<IBCTimeframe> tf(timeframes->get(code.constData()));
    QVERIFY(tf);
    BCPtr<IBCRequest> request(factory->createMarketDataSnapshotRequestInstrument("EUR/USD", tf, 60));
    factory->fillMarketDataSnapshotRequestTime(request, 0, 0, true);
    // The id is the key under which the recorder files the answer, so it is taken before the
    // request is sent.
    const QByteArray id(request->getRequestID());
    m_h.session->sendRequest(request);
    QTRY_VERIFY_WITH_TIMEOUT(m_responses->isAnswered(id), 10000);
    BCPtr<IBCResponse> response = m_responses->completed(id);
    QVERIFY2(response, qPrintable(m_responses->failure(id)));
    BCPtr<IBCResponseReaderFactory> readers(m_h.session->getResponseReaderFactory());
    BCPtr<IBCMarketDataSnapshotResponseReader> reader(readers->createMarketDataSnapshotReader(response));
    // Demands more than ten bars, since an empty or very short answer would let the loop below
    // pass while proving little.
    QVERIFY(reader && reader->size() > 10);
    BCPtr<IBCTimeConverter> converter(m_h.session->getTimeConverter());
    BCTimeFrameUnit unit;
    int size = 0;
    QVERIFY(quotesmgr::CandlePeriod::parsePeriod(code.constData(), unit, size));
    for (int i = 0; i < reader->size(); ++i) {
        // The -7 offset describes a day starting at 17:00 New York time, so the UTC date must be
        // converted first; otherwise daylight saving would shift the candle limits.
        const DATE est = converter->convert(reader->getDate(i), IBCTimeConverter::UTC, IBCTimeConverter::EST);
        DATE start = 0, end = 0;
        QVERIFY(quotesmgr::CandlePeriod::getCandle(est, unit, size, -7, 0, start, end));
        // A day has 86400000 ms, so this accepts a difference below one millisecond, enough for
        // rounding in the conversion.
        QVERIFY2(std::fabs(start - est) * 86400000.0 < 1.0,
                 qPrintable(QStringLiteral("bar %1 at %2 New York, candle starts %3").arg(i).arg(oleText(est), oleText(start))));
    }
}

VANTOREL_TEST_CLASS(HistoryAlignmentTest)
#include "tst_HistoryAlignment.moc"
