/*
 * Checks a table model that shows feed records as rows with a title and an address column. The
 * records come from text with one record per line and a tab between title and address. The model
 * is given a pointer to the data object, so a write through the model lands in the record, and a
 * change in the data shows up as rows and signals of the model. In each test the data object is
 * declared before the model, so it outlives the model that points to it.
 */
#include "common/TestMain.h"

#include "news/RssChannelData.h"
#include "news/RssChannelModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <QUrl>

namespace {

void fill(RssChannelData &data, QString text)
{
    // The stream works directly on the by-value parameter, so that string has to live until
    // parsing ends.
    QTextStream stream(&text);
    data.parse(stream);
}

} // namespace

class tst_RssChannelModel : public QObject
{
    Q_OBJECT

private slots:
    void answersTheRoles_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("display title") << 1 << 0 << int(Qt::DisplayRole) << QVariant(QStringLiteral("B"));
        QTest::newRow("edit address") << 1 << 1 << int(Qt::EditRole) << QVariant(QStringLiteral("http://b.test/"));
        // Roles 257 and 258 pick the field themselves and ignore the column: column 1 would
        // display the address, yet role 257 still gives the title "A".
        QTest::newRow("title role in column 1") << 0 << 1 << 257 << QVariant(QStringLiteral("A"));
        QTest::newRow("url role") << 0 << 0 << 258 << QVariant(QStringLiteral("http://a.test/"));
        // 259 is the first number past the two custom roles and must give an invalid QVariant, not
        // an empty string.
        QTest::newRow("role 259") << 0 << 0 << 259 << QVariant();
        QTest::newRow("decoration") << 0 << 0 << int(Qt::DecorationRole) << QVariant();
    }

    void answersTheRoles()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, expected);
        RssChannelData data;
        fill(data, QStringLiteral("A\thttp://a.test/\nB\thttp://b.test/"));
        RssChannelModel model;
        model.setChannelData(&data);
        QCOMPARE(model.data(model.index(row, column), role), expected);
    }

    void invalidQueriesGiveNothing()
    {
        RssChannelData data;
        fill(data, QStringLiteral("A\thttp://a.test/"));
        RssChannelModel model;
        model.setChannelData(&data);
        RssChannelModel other;
        other.setChannelData(&data);
        QCOMPARE(model.columnCount(), 2);
        QVERIFY(!model.data(model.index(0, 2)).isValid());
        QVERIFY(!model.data(model.index(1, 0)).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
        // Both models share the same data and row 0 exists in each, so only the index's model
        // pointer can make this query fail.
        QVERIFY(!model.data(other.index(0, 0)).isValid());
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QCOMPARE(model.roleNames().value(257), QByteArray("title"));
        QCOMPARE(model.roleNames().value(258), QByteArray("url"));
        QCOMPARE(model.roleNames().value(Qt::DisplayRole), QByteArray("display"));
    }

    void setDataWritesTheRecord_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        // The last two columns are the whole record expected afterwards. Edit and display roles
        // choose the field by column, while 257 and 258 choose it by role, so "title role" writes
        // the title although it is sent to column 1.
        QTest::newRow("edit title") << 0 << int(Qt::EditRole) << true << "new" << "http://a.test/";
        QTest::newRow("display address") << 1 << int(Qt::DisplayRole) << true << "A" << "new";
        QTest::newRow("title role") << 1 << 257 << true << "new" << "http://a.test/";
        QTest::newRow("url role") << 0 << 258 << true << "A" << "new";
        QTest::newRow("other role") << 0 << int(Qt::ToolTipRole) << false << "A" << "http://a.test/";
    }

    void setDataWritesTheRecord()
    {
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(bool, accepted);
        QFETCH(QString, title);
        QFETCH(QString, url);
        RssChannelData data;
        fill(data, QStringLiteral("A\thttp://a.test/"));
        RssChannelModel model;
        model.setChannelData(&data);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.setData(model.index(0, column), QStringLiteral("new"), role), accepted);
        QCOMPARE(data.items().at(0).value(QStringLiteral("title")).toString(), title);
        QCOMPARE(data.items().at(0).value(QStringLiteral("url")).toString(), url);
        // A refused write must stay silent, and an accepted one must emit dataChanged at least
        // once.
        QCOMPARE(changed.isEmpty(), !accepted);
    }

    void followsTheDataThroughEveryChange()
    {
        RssChannelData data;
        RssChannelModel model;
        // The tester is attached while the model is still empty, so it also watches the data
        // object being set.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setChannelData(&data);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

        fill(data, QStringLiteral("A\thttp://a.test/\nB\thttp://b.test/"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(inserted.count(), 2);
        // The arguments of rowsInserted are parent, first and last. Two parsed lines give two
        // separate insertions, and the second one starts at row 1.
        QCOMPARE(inserted.at(1).at(1).toInt(), 1);

        // The return value is the row of the new channel: two rows exist, so it is 2. With no
        // title known yet, the title column shows the address.
        QCOMPARE(data.addChannel(QUrl(QStringLiteral("http://c.test/"))), 2);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(2, 0).data().toUrl(), QUrl(QStringLiteral("http://c.test/")));

        data.removeItem(0);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("B"));

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // Qt signals are public, so the test can emit the reset itself. The model must answer with
        // one modelReset and still report the two rows left in the data.
        emit data.reset();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), data.count());
    }
};

VANTOREL_TEST_CLASS(tst_RssChannelModel)
#include "tst_RssChannelModel.moc"
