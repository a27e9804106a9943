/*
 * Checks how log records travel from a Log through its handler into the rows of a LogItemModel,
 * and what views then read from those rows. A test connects the two by assigning the model's
 * logHandler() to the log's handler, and only records written after that arrive; tests of times
 * and row signals call appendRow directly instead. Column 0 holds the time and column 1 the
 * message. Each test builds its own log and model, so no rows carry over between tests.
 */
#include "common/ScopedTimeZone.h"
#include "common/TestMain.h"

#include "log/Log.h"
#include "log/LogItemModel.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

using namespace yarlow;

// Qt Test runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without the ending.
class tst_LogItemModel : public QObject
{
    Q_OBJECT

private slots:
    void logWithoutHandlerDoesNothing()
    {
        // Records written before a model is attached are gone, not kept for the first model.
        Log log;
        log.info(QStringLiteral("dropped"));
        log.error(QStringLiteral("dropped"));
        LogItemModel model;
        log.handler = model.logHandler();
        QCOMPARE(model.rowCount(), 0);
        log.info(QStringLiteral("kept"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("kept"));
    }

    // An empty source must leave the message alone, without a leading space; otherwise source and
    // message are joined by one space.
    void messageColumn_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no source") << QString() << QStringLiteral("Welcome") << QStringLiteral("Welcome");
        QTest::newRow("with source") << QStringLiteral("R42") << QStringLiteral("Order rejected")
                                     << QStringLiteral("R42 Order rejected");
    }

    void messageColumn()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        LogItemModel model;
        Log log;
        log.handler = model.logHandler();
        // The first two arguments are the level and the status, given different values so that the
        // checks below would notice them swapped.
        log.log(2, 1, source, message);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.columnCount(), 2);
        QCOMPARE(model.data(model.index(0, 1)).toString(), expected);
        QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(), expected);
        QCOMPARE(model.item(0).level, 2);
        QCOMPARE(model.item(0).status, 1);
        QCOMPARE(model.item(0).time.timeSpec(), Qt::UTC);
    }

    void lineRoleAndLocalTime()
    {
        // Chatham is 13:45 ahead in March: 23:59:59 UTC is 13:44:59 there the next day.
        const vantorel::test::ScopedTimeZone chatham("Pacific/Chatham");
        LogItemModel model;
        const QDateTime utc(QDate(2026, 3, 1), QTime(23, 59, 59), Qt::UTC);
        model.appendRow(0, utc, QString(), QStringLiteral("late"));
        // The expected time goes through the default locale's short format, so the test does not
        // depend on how the machine writes times.
        const QString time = QLocale().toString(QTime(13, 44, 59), QLocale::ShortFormat);
        QCOMPARE(model.data(model.index(0, 0)).toString(), time);
        QCOMPARE(model.data(model.index(0, 0), LogItemModel::LineRole).toString(), time + QStringLiteral(" late"));
        // The line role gives the whole record whichever column is asked, so both cells of a row
        // must return the same text.
        QCOMPARE(model.data(model.index(0, 1), LogItemModel::LineRole).toString(), time + QStringLiteral(" late"));
        QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());
        // The model has one row, so index(1, 0) is an invalid index and data must answer it with
        // an empty variant.
        QVERIFY(!model.data(model.index(1, 0)).isValid());
        // A table model has no children: under a valid index both counts must be zero, or a view
        // could take the rows for a tree.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QCOMPARE(model.columnCount(model.index(0, 0)), 0);
        const Qt::ItemFlags flags = model.flags(model.index(0, 0));
        QVERIFY(flags & Qt::ItemIsEnabled);
        QVERIFY(flags & Qt::ItemIsSelectable);
        QVERIFY(!(flags & Qt::ItemIsEditable));
    }

    void appendAnnouncesOneRowAtEnd()
    {
        LogItemModel model;
        model.appendRow(0, QDateTime::currentDateTimeUtc(), QString(), QStringLiteral("a"));
        // The spy is attached after the first append, so it counts the second one alone.
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.appendRow(0, QDateTime::currentDateTimeUtc(), QString(), QStringLiteral("b"));
        QCOMPARE(inserted.count(), 1);
        // The signal carries parent, first and last: the second record goes in at row 1, so both
        // first and last are 1.
        QCOMPARE(inserted.at(0).at(1).toInt(), 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    }

    void clearLog()
    {
        LogItemModel model;
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Clearing an empty model must announce nothing, as there is no valid range of rows to
        // remove.
        model.clearLog();
        QCOMPARE(removed.count(), 0);
        model.appendRow(0, QDateTime::currentDateTimeUtc(), QString(), QStringLiteral("a"));
        model.appendRow(0, QDateTime::currentDateTimeUtc(), QString(), QStringLiteral("b"));
        model.clearLog();
        QCOMPARE(removed.count(), 1);
        // Both rows go in a single signal, whose last row is 1, rather than in one signal for each
        // row.
        QCOMPARE(removed.at(0).at(2).toInt(), 1);
        QCOMPARE(model.rowCount(), 0);
    }

    void recordsDroppedAfterModelIsGone()
    {
        Log log;
        {
            // The inner scope destroys the model while the log still holds the handler it gave
            // out.
            LogItemModel model;
            log.handler = model.logHandler();
            log.info(QStringLiteral("before"));
            QCOMPARE(model.rowCount(), 1);
        }
        // The handler outlives its model: writing must neither crash nor reach freed memory.
        log.info(QStringLiteral("after"));
        // A new model starts empty: the record written while no model was alive is not handed on
        // to it, so one row is expected.
        LogItemModel next;
        log.handler = next.logHandler();
        log.info(QStringLiteral("next"));
        QCOMPARE(next.rowCount(), 1);
        QCOMPARE(next.data(next.index(0, 1)).toString(), QStringLiteral("next"));
    }
};

VANTOREL_TEST_CLASS(tst_LogItemModel)
#include "tst_LogItemModel.moc"
