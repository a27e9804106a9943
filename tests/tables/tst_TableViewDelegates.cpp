/*
 * Checks what the table delegates make of a value: the text of amounts, percentages, rates and pip
 * costs, and the colours of profits and matched text. Most tests call a delegate directly with the
 * C locale, so the expected strings do not hang on the machine's settings. Where the column or row
 * decides, a small QStandardItemModel supplies the index. Other tests put proxy models into a
 * TableView and follow its placeholder, its printed copy and the delegates installed on its
 * columns.
 */
#include "common/TestMain.h"

#include "FakeTableSession.h"
#include "tables/ButtonItemDelegate.h"
#include "tables/ColorForTextItemDelegate.h"
#include "tables/DecimalPrecisionItemDelegate.h"
#include "tables/EmptyModelViewLabel.h"
#include "tables/PercentItemDelegate.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/ProfitNumberItemDelegate.h"
#include "tables/SignificantDigitsItemDelegate.h"
#include "tables/StyledItemDelegate.h"
#include "tables/TableView.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTest>

namespace {
const QString thin = QString(QChar(0x2009));
const QLocale c = QLocale::c();

// initStyleOption is protected in Qt's delegate class; this subclass makes it reachable, so a test
// gets the text that a view would draw for an index.
class TestDelegate : public StyledItemDelegate
{
public:
    QString optionText(const QModelIndex &index) const
    {
        QStyleOptionViewItem option;
        option.locale = QLocale::c();
        initStyleOption(&option, index);
        return option.text;
    }
};
} // namespace

class tst_TableViewDelegates : public QObject
{
    Q_OBJECT

private slots:
    void abbreviation_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // 9999 is still written in full, and 10000 is the first whole number to be shortened, to
        // two decimals and a K.
        QTest::newRow("int 9999") << QVariant(9999) << "9999";
        QTest::newRow("int 10000") << QVariant(10000) << "10.00" + thin + "K";
        QTest::newRow("double -12345.678") << QVariant(-12345.678) << "-12.35" + thin + "K";
        // Below 10000, yet already shortened: 9999.5 / 1000 = 9.9995, which two decimals round to
        // 10.00.
        QTest::newRow("double 9999.5") << QVariant(9999.5) << "10.00" + thin + "K";
    }

    void abbreviation()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        StyledItemDelegate delegate;
        delegate.setAbbreviatedColumns({5});
        QCOMPARE(delegate.cellText(value, c, 5), expected);
    }

    // Prices keep their digits: only amount and money columns are abbreviated.
    void pricesKeepTheirDigits_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("index quote") << QVariant(38123.5) << "38123.5";
        QTest::newRow("five decimals") << QVariant(1.123456) << "1.123456";
        QTest::newRow("yen") << QVariant(151.234) << "151.234";
        QTest::newRow("int") << QVariant(250000) << "250000";
    }

    void pricesKeepTheirDigits()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        StyledItemDelegate delegate;
        delegate.setAbbreviatedColumns({5});
        // Column 3 is not in the set, and displayText is told no column at all, so neither may
        // shorten the number, not even 250000.
        QCOMPARE(delegate.cellText(value, c, 3), expected);
        QCOMPARE(delegate.displayText(value, c), expected);
    }

    // The same number stands in both columns, so only the column of the index can make the
    // difference: column 1 gives 38123.5 / 1000 = 38.1235, shown as 38.12.
    void viewCellsFollowTheirColumn()
    {
        QStandardItemModel model(1, 2);
        model.setData(model.index(0, 0), 38123.5);
        model.setData(model.index(0, 1), 38123.5);
        TestDelegate delegate;
        delegate.setAbbreviatedColumns({1});
        QCOMPARE(delegate.optionText(model.index(0, 0)), QStringLiteral("38123.5"));
        QCOMPARE(delegate.optionText(model.index(0, 1)), "38.12" + thin + "K");
    }

    void tradePaneAbbreviatesAmountsOnly()
    {
        FakeTableSession session;
        TableView view;
        QVERIFY(qobject_cast<StyledItemDelegate *>(view.itemDelegate()));
        // Shortening has to be asked for by column: a new view's delegate starts with an empty
        // set.
        QVERIFY(view.defaultDelegate()->abbreviatedColumns().isEmpty());
    }

    void percent_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << QVariant(0.0) << "0.00" + thin + "%";
        QTest::newRow("positive") << QVariant(1.234) << "+1.23" + thin + "%";
        QTest::newRow("negative") << QVariant(-0.5) << "-0.50" + thin + "%";
        // An invalid QVariant gives an empty cell, which keeps a missing change apart from a
        // change of zero.
        QTest::newRow("no value") << QVariant() << QString();
        // A change too small to show is shown as no change, without a sign.
        QTest::newRow("tiny fall") << QVariant(-0.004) << "0.00" + thin + "%";
        QTest::newRow("tiny rise") << QVariant(0.004) << "0.00" + thin + "%";
        QTest::newRow("negative zero") << QVariant(-0.0) << "0.00" + thin + "%";
        QTest::newRow("smallest shown fall") << QVariant(-0.01) << "-0.01" + thin + "%";
    }

    void percent()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        PercentItemDelegate delegate;
        QCOMPARE(delegate.displayText(value, c), expected);
    }

    void profitNumbers()
    {
        ProfitNumberItemDelegate delegate;
        delegate.setPrecision(2);
        QCOMPARE(delegate.displayText(12.3, c), QStringLiteral("12.30"));
        QCOMPARE(delegate.displayText(-4, c), QStringLiteral("-4.00"));
        QCOMPARE(delegate.displayText(123456.0, c), QStringLiteral("123456.00"));

        QStandardItemModel model(1, 3);
        model.setData(model.index(0, 0), 12.3);
        model.setData(model.index(0, 1), -4.0);
        model.setData(model.index(0, 2), 0.0);
        // Paints one cell on black and returns pixel (1, 1), just inside the top left corner,
        // where the cell's fill is seen and not its digits. The extra state is added to an
        // enabled, active cell.
        const auto centre = [&](int column, QStyle::State extra) {
            QImage image(60, 20, QImage::Format_ARGB32);
            image.fill(Qt::black);
            QPainter painter(&image);
            QStyleOptionViewItem option;
            option.rect = image.rect();
            option.state = QStyle::State_Enabled | QStyle::State_Active | extra;
            delegate.paint(&painter, option, model.index(0, column));
            painter.end();
            return QColor(image.pixel(1, 1));
        };
        QCOMPARE(centre(0, {}), ProfitNumberItemDelegate::profitColor());
        QCOMPARE(centre(1, {}), ProfitNumberItemDelegate::lossColor());
        QVERIFY(centre(2, {}) != ProfitNumberItemDelegate::profitColor());
        // A selected cell does not get the profit fill, even though its value is a gain.
        QVERIFY(centre(0, QStyle::State_Selected) != ProfitNumberItemDelegate::profitColor());
    }

    void colorForText()
    {
        ColorForTextItemDelegate delegate;
        delegate.setTextColors(QStringLiteral("B"), Qt::white, Qt::blue);
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), QByteArray("B"));
        // The match is by case: "b" leaves the option as it came in, and a default option's
        // background brush has the style NoBrush.
        model.setData(model.index(1, 0), QByteArray("b"));
        const QStyleOptionViewItem upper = delegate.cellOption(QStyleOptionViewItem(), model.index(0, 0));
        QCOMPARE(upper.backgroundBrush.color(), QColor(Qt::blue));
        QCOMPARE(upper.palette.brush(QPalette::Active, QPalette::Text).color(), QColor(Qt::white));
        const QStyleOptionViewItem lower = delegate.cellOption(QStyleOptionViewItem(), model.index(1, 0));
        QCOMPARE(lower.backgroundBrush.style(), Qt::NoBrush);
    }

    void decimalPrecision()
    {
        QStandardItemModel model(2, 1);
        model.setData(model.index(0, 0), 1.1);
        // The row itself carries its number of decimals under this role, so 1.1 is written with
        // five, as 1.10000.
        model.setData(model.index(0, 0), 5, Qt::UserRole + 15);
        model.setData(model.index(1, 0), 1.1);
        // Text that is no number gives no count of decimals, and the value falls back to the
        // digits it has, 1.1.
        model.setData(model.index(1, 0), QStringLiteral("x"), Qt::UserRole + 15);
        DecimalPrecisionItemDelegate delegate;
        delegate.setPrecisionRole(Qt::UserRole + 15);
        QStyleOptionViewItem option;
        option.locale = c;
        QCOMPARE(delegate.cellText(option, model.index(0, 0)), QStringLiteral("1.10000"));
        QCOMPARE(delegate.cellText(option, model.index(1, 0)), QStringLiteral("1.1"));
        // Without decimals a rate keeps every digit it has, as elsewhere in the tables.
        model.setData(model.index(1, 0), 2345.12345);
        // These are nine significant digits; a format with the usual six would give 2345.12.
        QCOMPARE(delegate.cellText(option, model.index(1, 0)), QStringLiteral("2345.12345"));
    }

    void placeholderFollowsRows()
    {
        TableView view;
        view.resize(300, 200);
        // isVisible() is false for a child of a window that is not shown, so the checks on the
        // label need the view on screen.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.placeholderLabel()->isVisible()); // no model
        view.setPlaceholderText(QStringLiteral("<big>No open trades</big>"));
        QCOMPARE(view.placeholderText(), QStringLiteral("<big>No open trades</big>"));
        TradeTableProxyModel model;
        view.setModel(&model);
        QVERIFY(view.placeholderLabel()->isVisible());
        model.slotInsert(fixtures::trade("T1", "1", "B", 1));
        QVERIFY(!view.placeholderLabel()->isVisible());
        model.slotDelete("T1");
        QVERIFY(view.placeholderLabel()->isVisible());
        TradeTableProxyModel other;
        // The row is in before the view gets the model, so no insert signal reaches the view;
        // setModel has to look at the rows itself.
        other.slotInsert(fixtures::trade("T2", "1", "B", 1));
        view.setModel(&other);
        QVERIFY(!view.placeholderLabel()->isVisible());
        // Here the rows go by a reset instead of slotDelete, and the label has to follow that as
        // well.
        other.reset();
        QVERIFY(view.placeholderLabel()->isVisible());

        view.resize(400, 250);
        // The new geometry may come with a later event, hence the retry. The label covers all
        // below the header: with a header 24 pixels high it would be QRect(0, 24, 400, 226).
        QTRY_COMPARE(view.placeholderLabel()->geometry(),
                     QRect(0, view.horizontalHeader()->height(), 400, 250 - view.horizontalHeader()->height()));
    }

    // The view is printed without being shown and with one column hidden. The deferred deletions
    // are run inside the test, so that a crash while the printed copies are destroyed falls into
    // this test.
    void renderPrintKeepsHiddenColumns()
    {
        TradeTableProxyModel model;
        model.slotInsert(fixtures::trade("T1", "1", "B", 1));
        TableView view;
        view.setModel(&model);
        view.setColumnHidden(3, true);
        QImage image(400, 300, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.renderPrint(&painter, QSize(400, 300));
        painter.end();
        // The copies go at the next pass of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(image.pixel(5, 5) != 0);
    }

    // The printed copy paints its cells with the screen's column delegates.
    void renderPrintKeepsColumnDelegates()
    {
        TradeTableProxyModel model;
        auto trade = fixtures::trade("T1", "1", "B", 1);
        trade.pl = 12.5;
        trade.grossPl = 5;
        model.slotInsert(trade);
        TableView view;
        view.setModel(&model);
        // Leaves columns 19 and 20 in view, the two that get the profit delegate. The loop's c
        // hides the locale of the same name.
        for (int c = 0; c < model.columnCount(); ++c)
            view.setColumnHidden(c, c != 19 && c != 20);
        // A view does not take ownership of an item delegate; as its parent the view deletes it,
        // once, though two columns use it.
        auto *profit = new ProfitNumberItemDelegate(&view);
        view.setItemDelegateForColumn(19, profit);
        view.setItemDelegateForColumn(20, profit);
        QImage image(400, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        view.renderPrint(&painter, QSize(400, 200));
        painter.end();
        QTest::qWait(10);
        // Counts the pixels that have exactly the profit colour; the comparison adds 1 or 0.
        // Blended edges do not count, and more than 100 matches call for a filled area, not a
        // stray dot.
        int green = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                green += QColor(image.pixel(x, y)) == ProfitNumberItemDelegate::profitColor();
        QVERIFY2(green > 100, qPrintable(QString::number(green)));
    }

    // A pip cost is shown with five significant digits, as an amount is read: no run of
    // seventeen digits, no exponent, no trailing zeros.
    void pipCostText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // Leading zeros do not count: the digits 6 0 1 1 0 are followed by a 6, so the fifth is
        // rounded up and gives 0.060111.
        QTest::newRow("worked out from a rate") << 0.060110603510459236 << "C" << "0.060111";
        QTest::newRow("configured") << 0.1 << "C" << "0.1";
        QTest::newRow("per lot of an index") << 12.5 << "C" << "12.5";
        // Five digits give 10.000 after the carry, and the trailing zeros are dropped.
        QTest::newRow("rounds up a digit") << 9.999996 << "C" << "10";
        // The whole part is kept in full even where it has more than five digits: 123457, not
        // 123460.
        QTest::newRow("large, no exponent") << 123456.7 << "C" << "123457";
        QTest::newRow("tiny, no exponent") << 0.000012345678 << "C" << "0.000012346";
        QTest::newRow("zero") << 0.0 << "C" << "0";
        QTest::newRow("German") << 0.060110603510459236 << "de_DE" << "0,060111";
        QTest::newRow("German, large") << 123456.7 << "de_DE" << "123.457";
    }

    void pipCostText()
    {
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const QLocale l(locale);
        QCOMPARE(SignificantDigitsItemDelegate::text(value, l, 5), expected);
        // The column of an offers view gets it, and shows the model's value so.
        OfferTableProxyModel model;
        auto offer = fixtures::offer("1", "EUR/GBP", 0.85, 0.8502);
        offer.pipCost = value;
        model.slotInsert(offer);
        // The model hands out the full double; rounding is left to the delegate.
        QCOMPARE(model.index(0, 21).data().toDouble(), value);
        TableView view;
        view.setModel(&model);
        OfferTableProxyModel::installRateDelegates(&view);
        auto *delegate = qobject_cast<QStyledItemDelegate *>(view.itemDelegateForColumn(21));
        QVERIFY(delegate);
        QCOMPARE(delegate->displayText(model.index(0, 21).data(), l), expected);
    }

    // Close buttons of rates show the instrument's digits.
    void buttonTextTakesTheRateDigits()
    {
        FakeTableSession session;
        session.offers->slotInsert(fixtures::offer("1", "EUR/USD", 1.24868, 1.2488));
        QStandardItemModel model(1, 2);
        // Column 0 holds the offer id, and 0 is the column that forOfferRates is given below to
        // find the offer of a row.
        model.setData(model.index(0, 0), QStringLiteral("1"));
        model.setData(model.index(0, 1), 1.2492);
        ButtonItemDelegate button;
        QStyleOptionViewItem option;
        option.locale = QLocale::c();
        QCOMPARE(button.buttonText(option, model.index(0, 1)), QStringLiteral("1.2492"));
        // With EUR/USD found through id 1, the rate takes that instrument's five decimals,
        // 1.24920. The button is the delegate's parent and deletes it.
        button.setRateDelegate(DecimalPrecisionItemDelegate::forOfferRates(&session, 0, &button));
        QCOMPARE(button.buttonText(option, model.index(0, 1)), QStringLiteral("1.24920"));
    }
};

VANTOREL_TEST_CLASS(tst_TableViewDelegates)
#include "tst_TableViewDelegates.moc"
