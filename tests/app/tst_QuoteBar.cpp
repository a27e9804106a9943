/*
 * Drives a QuoteBar through its line edit and link chooser and checks the labels, signals and
 * visibility that follow. Each test gets a new bar over a new in-memory table of three offers,
 * built in init() and torn down in cleanup(). Input mostly goes through type(), which sets the
 * text and emits editingFinished() itself; results are read from the labels, from signal spies or
 * from the bar's current row. Expected prices are formatted with the bar's own locale, so the
 * tests don't depend on the machine's decimal separator.
 */
#include "common/TestMain.h"

#include "shell/LineEdit.h"
#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"
#include "app/QuoteBar.h"
#include "app/QuoteSource.h"

#include <QAction>
#include <QCompleter>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// Offers as the quote bar reads them: instrument in column 1 and the price roles.
class FakeOffers : public QuoteSource
{
public:
    FakeOffers()
    {
        // Both columns must exist before the first add(): index(row, 1) would otherwise be invalid
        // and setData() on it would store nothing.
        model.setColumnCount(2);
        // The order fixes the row numbers that tests pass to setPrices(): EUR/USD is 0, GBP/USD 1,
        // USD/JPY 2.
        add(QStringLiteral("EUR/USD"), 5, 1.08123, 1.08131, 1.07950, 1.08410);
        add(QStringLiteral("GBP/USD"), 5, 1.26001, 1.26015, 1.25500, 1.26500);
        add(QStringLiteral("USD/JPY"), 3, 149.512, 149.520, 148.900, 150.100);
    }
    void add(const QString &instrument, int digits, double bid, double ask, double low, double high)
    {
        const int row = model.rowCount();
        model.insertRow(row);
        model.setData(model.index(row, 0), row + 1);
        const QModelIndex index = model.index(row, 1);
        // The name is stored under two roles: findRowByInstrument() searches the display text,
        // while tests read InstrumentRole from the bar's current row.
        model.setData(index, instrument, Qt::DisplayRole);
        model.setData(index, instrument, InstrumentRole);
        // A role private to this class; displayDigits() must read the same number.
        model.setData(index, digits, Qt::UserRole + 100);
        setPrices(row, bid, ask, low, high);
    }
    // Each setData() that changes a value signals on its own, so a listener can meet a new bid
    // beside an old ask until the last call is done.
    void setPrices(int row, double bid, double ask, double low, double high)
    {
        const QModelIndex index = model.index(row, 1);
        model.setData(index, bid, BidRole);
        model.setData(index, ask, AskRole);
        model.setData(index, low, LowRole);
        model.setData(index, high, HighRole);
    }

    // The interface asks for a mutable model from a const method, and a member held by value is
    // const there.
    QAbstractItemModel *offerModel() const override { return const_cast<QStandardItemModel *>(&model); }
    QPersistentModelIndex findRowByInstrument(const QString &instrument) const override
    {
        // The comparison is exact, case included: "eur/usd" finds nothing here, so a caller must
        // bring the stored spelling. No match gives an invalid index.
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, 1).data().toString() == instrument)
                return model.index(row, 1);
        }
        return {};
    }
    int displayDigits(const QModelIndex &row) const override
    {
        // Only the row of the given index counts, so an index of either column will do.
        return model.index(row.row(), 1).data(Qt::UserRole + 100).toInt();
    }
    bool isTimeframeSupported(const QString &interval) const override
    {
        // Case matters: "H1" is supported and "h1" is not, which intervalCommand() relies on.
        return QStringList({"m1", "m5", "H1", "D1"}).contains(interval);
    }

    QStandardItemModel model;
};

} // namespace

class tst_QuoteBar : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        parent = new QWidget;
        bar = new QuoteBar(nullptr, parent);
        offers = new FakeOffers;
        bar->setQuoteSource(offers);
        bar->tablesLoaded();
        // Children of a hidden window report isVisible() as false, so without this the visibility
        // checks would mean nothing.
        parent->show();
        QVERIFY(QTest::qWaitForWindowExposed(parent));
    }
    void cleanup()
    {
        // The bar goes with its parent, and before the offers, because it was handed a pointer to
        // them.
        delete parent;
        delete offers;
    }

    void layoutAndStart()
    {
        QVERIFY(!bar->valuesWidget()->isVisible());
        QCOMPARE(bar->bidLabel()->text(), QStringLiteral("0.0000"));
        QVERIFY(bar->bidLabel()->property("value").toBool());
        QCOMPARE(bar->focusProxy(), static_cast<QWidget *>(bar->symbolEdit()));
        QCOMPARE(bar->symbolEdit()->minimumWidth(), 200);
        QCOMPARE(bar->linkChooser()->count(), 5);
        QCOMPARE(bar->symbolEdit()->completer(), bar->completer());
        // Column 1 holds the instrument names; column 0 holds only a running number.
        QCOMPARE(bar->completer()->completionColumn(), 1);
        QCOMPARE(bar->completer()->caseSensitivity(), Qt::CaseInsensitive);
        QVERIFY(bar->contextActions().isEmpty());
    }

    void typedInstrumentShowsPrices()
    {
        // The channel is chosen before the spy exists, so the one announcement counted below comes
        // from typing.
        bar->linkChooser()->setCurrentIndex(1);
        QSignalSpy announced(bar->linkChooser()->linkSymbol(), &LinkSymbol::symbolChanged);
        type(QStringLiteral("eur/usd"));
        QVERIFY(bar->valuesWidget()->isVisible());
        const QLocale locale = bar->locale();
        QCOMPARE(bar->bidLabel()->text(), locale.toString(1.08123, 'f', 5));
        QCOMPARE(bar->askLabel()->text(), locale.toString(1.08131, 'f', 5));
        QCOMPARE(bar->lowLabel()->text(), locale.toString(1.07950, 'f', 5));
        QCOMPARE(bar->highLabel()->text(), locale.toString(1.08410, 'f', 5));
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).toInt(), 1);
        // The announcement carries the table's spelling although lower case was typed, while the
        // line edit keeps the text as typed.
        QCOMPARE(announced.at(0).at(1).value<fx::ChartSymbol>(),
                 fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        QCOMPARE(bar->symbolEdit()->text(), QStringLiteral("eur/usd"));
        QCOMPARE(bar->contextActions().size(), 3);
    }

    void digitsFollowTheOffer()
    {
        type(QStringLiteral("USD/JPY"));
        QCOMPARE(bar->digits(), 3);
        QCOMPARE(bar->bidLabel()->text(), bar->locale().toString(149.512, 'f', 3));
    }

    void priceUpdatesOfTheShownRowOnly()
    {
        type(QStringLiteral("GBP/USD"));
        // If this row leaked through, the bid would read 2.0 instead of staying at 1.26001.
        offers->setPrices(0, 2.0, 2.1, 1.9, 2.2); // another row
        QCOMPARE(bar->bidLabel()->text(), bar->locale().toString(1.26001, 'f', 5));
        offers->setPrices(1, 1.27, 1.2701, 1.25, 1.28);
        QCOMPARE(bar->bidLabel()->text(), bar->locale().toString(1.27, 'f', 5));
        QCOMPARE(bar->highLabel()->text(), bar->locale().toString(1.28, 'f', 5));
    }

    void chartCommand()
    {
        QSignalSpy spy(bar, &QuoteBar::newChartRequested);
        type(QStringLiteral("c gbp/usd"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{"GBP/USD"});
        QVERIFY(bar->symbolEdit()->text().isEmpty());
        // No offer has this name: the count stays at 1 and the text is left in the edit, whereas
        // an accepted command empties it.
        type(QStringLiteral("c xau/nzd"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(bar->symbolEdit()->text(), QStringLiteral("c xau/nzd"));
    }

    void replaceCommand()
    {
        QSignalSpy spy(bar, &QuoteBar::replaceChartInstrumentRequested);
        type(QStringLiteral("s usd/jpy"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("USD/JPY"));
        QVERIFY(bar->symbolEdit()->text().isEmpty());
    }

    void intervalCommand()
    {
        QSignalSpy spy(bar, &QuoteBar::replaceChartIntervalRequested);
        type(QStringLiteral("i H1"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("H1"));
        QVERIFY(bar->symbolEdit()->text().isEmpty());
        // Compared exactly as typed.
        type(QStringLiteral("i h1"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(bar->symbolEdit()->text(), QStringLiteral("i h1"));
    }

    void otherFeedCollapsesTheValues()
    {
        type(QStringLiteral("EUR/USD"));
        QVERIFY(bar->valuesWidget()->isVisible());
        type(QStringLiteral("DUKAS:EUR/USD"));
        // The values need not vanish at once, so the check polls for up to three seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->valuesWidget()->isVisible(), 3000);
        // The row shown last stays the current one.
        QVERIFY(bar->currentRow().isValid());
    }

    void clearingCollapsesAndRetypingShows()
    {
        type(QStringLiteral("EUR/USD"));
        QTRY_VERIFY(bar->valuesWidget()->width() > 0);
        const int fullWidth = bar->valuesWidget()->width();
        // Clearing the edit must be enough by itself: no editingFinished() is emitted here, unlike
        // in type().
        bar->symbolEdit()->clear();
        QTRY_VERIFY_WITH_TIMEOUT(!bar->valuesWidget()->isVisible(), 3000);
        type(QStringLiteral("EUR/USD"));
        QVERIFY(bar->valuesWidget()->isVisible());
        // The full width has to return, so a bar left narrow by the collapse would fail.
        QTRY_COMPARE(bar->valuesWidget()->width(), fullWidth);
    }

    void followsItsChannel()
    {
        bar->linkChooser()->setCurrentIndex(2);
        LinkSymbol *link = bar->linkChooser()->linkSymbol();
        // The symbol arrives from the link, with nothing typed; the bar must have taken it by the
        // time this call returns, since the next check doesn't wait.
        link->changeSymbol(2, fx::ChartSymbol(QStringLiteral("USD/JPY"), QStringLiteral("Haverlund")));
        QVERIFY(bar->valuesWidget()->isVisible());
        QCOMPARE(bar->currentRow().data(QuoteSource::InstrumentRole).toString(), QStringLiteral("USD/JPY"));
        // Another channel is ignored.
        link->changeSymbol(1, fx::ChartSymbol(QStringLiteral("EUR/USD"), QStringLiteral("Haverlund")));
        QCOMPARE(bar->currentRow().data(QuoteSource::InstrumentRole).toString(), QStringLiteral("USD/JPY"));
    }

    void contextCommandsUseTheShownInstrument()
    {
        type(QStringLiteral("gbp/usd"));
        QSignalSpy tickets(bar, &QuoteBar::newTicketRequested);
        QSignalSpy replaced(bar, &QuoteBar::replaceChartInstrumentRequested);
        const QList<QAction *> actions = bar->contextActions();
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Replace Chart"));
        // Lower case was typed, yet both signals carry "GBP/USD": the replacement as a single
        // string, the ticket as a list of names.
        actions.at(0)->trigger();
        actions.at(2)->trigger();
        QCOMPARE(replaced.at(0).at(0).toString(), QStringLiteral("GBP/USD"));
        QCOMPARE(tickets.at(0).at(0).toStringList(), QStringList{"GBP/USD"});
    }

    void escapeLeavesTheBar()
    {
        bar->symbolEdit()->setFocus();
        // Focus arrives only once the window is active, so it is awaited; otherwise the last check
        // could pass without Escape doing anything.
        QTRY_VERIFY(bar->symbolEdit()->hasFocus());
        QTest::keyClick(bar->symbolEdit(), Qt::Key_Escape);
        QVERIFY(!bar->symbolEdit()->hasFocus());
    }

private:
    void type(const QString &text)
    {
        // setText() doesn't emit editingFinished(), which normally follows Return or loss of
        // focus, so it is emitted by hand.
        bar->symbolEdit()->setText(text);
        emit bar->symbolEdit()->editingFinished();
    }

    QWidget *parent = nullptr;
    QuoteBar *bar = nullptr;
    FakeOffers *offers = nullptr;
};

VANTOREL_TEST_CLASS(tst_QuoteBar)
#include "tst_QuoteBar.moc"
