/*
 * Exercises three small input widgets through their public members and simulated keys and clicks:
 * a text field with a clear button, a symbol field with completion, and a prompt that reports its
 * text. The completion tests hand a two-column item model to the symbol field and watch when a
 * completer appears, which takes both a model and loaded tables. The prompt tests record its
 * signals to check which are sent before it hides. Resources are registered once before the first
 * test, and each test builds its own widgets.
 */
#include "common/TestMain.h"

#include "shell/InputEdit.h"
#include "shell/LineEdit.h"
#include "tables/SymbolLineEdit.h"
#include "log/Log.h"
#include "session/QBrokerConnect.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

// Stays outside the unnamed namespace because Q_INIT_RESOURCE declares an external function and
// does not work inside a namespace.
static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

namespace {

// Offers as the session's list model gives them: column 1 is the instrument.
QStandardItemModel *offersModel(QObject *parent)
{
    // The parent owns the model, so callers do not delete it. Row 0 becomes "1", "EUR/USD" and row
    // 3 becomes "4", "GBP/USD"; the completion counts below depend on these four names.
    auto *model = new QStandardItemModel(0, 2, parent);
    const QStringList instruments{"EUR/USD", "EUR/JPY", "USD/JPY", "GBP/USD"};
    for (int i = 0; i < instruments.size(); ++i)
        model->appendRow({new QStandardItem(QString::number(i + 1)), new QStandardItem(instruments.at(i))});
    return model;
}

} // namespace

class tst_LineEdits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVantorelResources(); }

    void clearButtonFollowsText()
    {
        LineEdit edit;
        edit.resize(200, edit.sizeHint().height());
        edit.show();
        QToolButton *clear = edit.clearButton();
        QVERIFY(clear);
        QVERIFY(!clear->icon().isNull());
        QCOMPARE(clear->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(clear->isHidden());
        // The padding equals the button's width, so typed text stops short of the button. A hint
        // 20 pixels wide gives "padding-right: 20px;".
        QCOMPARE(edit.styleSheet(),
                 QStringLiteral("QLineEdit { padding-right: %1px; }").arg(clear->sizeHint().width()));
        QTest::keyClicks(&edit, QStringLiteral("EUR"));
        QVERIFY(clear->isVisible());
        QTest::mouseClick(clear, Qt::LeftButton);
        QVERIFY(edit.text().isEmpty());
        QVERIFY(clear->isHidden());
    }

    void clearButtonAtRightEnd()
    {
        LineEdit edit;
        edit.resize(240, 30);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setText(QStringLiteral("GBP"));
        QVERIFY(edit.clearButton()->isVisible());
        // Resizing after the text is set makes the field place a button that is already visible
        // again.
        edit.resize(260, 30);
        const QSize hint = edit.clearButton()->sizeHint();
        // rect().right() is the width minus one: at width 260 it is 259, so a 16 pixel hint puts
        // the button at x = 243. The vertical check allows one pixel for integer rounding.
        QCOMPARE(edit.clearButton()->x(), edit.rect().right() - hint.width());
        QVERIFY(qAbs(edit.clearButton()->geometry().center().y() - edit.rect().center().y()) <= 1);
    }

    void symbolCompletionAfterTablesLoaded()
    {
        SymbolLineEdit edit;
        QStandardItemModel *offers = offersModel(&edit);
        // False means the tables are not loaded yet: the field keeps the model but creates no
        // completer until tablesLoaded().
        edit.setOfferModel(offers, false);
        QVERIFY(!edit.completer());
        edit.tablesLoaded();
        QCompleter *completer = edit.completer();
        QVERIFY(completer);
        QCOMPARE(completer->model(), offers);
        QCOMPARE(completer->completionColumn(), 1);
        QCOMPARE(completer->caseSensitivity(), Qt::CaseInsensitive);
        QCOMPARE(completer->completionMode(), QCompleter::PopupCompletion);
        // Case is ignored, so "eur" matches EUR/USD and EUR/JPY, and the first in model order is
        // current.
        completer->setCompletionPrefix(QStringLiteral("eur"));
        QCOMPARE(completer->completionCount(), 2);
        QCOMPARE(completer->currentCompletion(), QStringLiteral("EUR/USD"));
    }

    void symbolCompletionAtOnceWhenLoaded()
    {
        SymbolLineEdit edit;
        edit.setOfferModel(offersModel(&edit), true);
        QVERIFY(edit.completer());
        // Matching is by prefix: USD/JPY counts, while EUR/USD and GBP/USD have "usd" only at the
        // end.
        edit.completer()->setCompletionPrefix(QStringLiteral("usd"));
        QCOMPARE(edit.completer()->completionCount(), 1);
    }

    void symbolCompletionFromSession()
    {
        QBrokerConnect session(std::make_shared<yarlow::Log>());
        QVERIFY(!session.areTablesLoaded());
        SymbolLineEdit edit;
        edit.setSession(&session, offersModel(&edit));
        QCOMPARE(edit.session(), &session);
        QVERIFY(!edit.completer());
        // Emitting the session's signal by hand stands in for a real table load and shows that
        // setSession() connected the field to it.
        emit session.tablesLoaded();
        QVERIFY(edit.completer());
        QCOMPARE(edit.completer()->completionColumn(), 1);
    }

    void symbolLineEditWithoutModel()
    {
        SymbolLineEdit edit;
        // Loaded tables alone are not enough; without a model the call must do nothing.
        edit.tablesLoaded();
        QVERIFY(!edit.completer());
    }

    void inputEditEnter()
    {
        InputEdit prompt;
        prompt.setLabelText(QStringLiteral("New List Name"));
        prompt.setText(QStringLiteral("Majors"));
        prompt.show();
        QCOMPARE(prompt.label()->text(), QStringLiteral("New List Name"));
        // accepted has two overloads, so QOverload has to pick one for each spy.
        QSignalSpy acceptedPlain(&prompt, QOverload<>::of(&InputEdit::accepted));
        QSignalSpy acceptedText(&prompt, QOverload<const QString &>::of(&InputEdit::accepted));
        QSignalSpy closed(&prompt, &InputEdit::signalClose);
        // Return sends the text overload alone, whereas the Ok button in the next test sends both.
        QTest::keyClick(prompt.lineEdit(), Qt::Key_Return);
        QCOMPARE(acceptedPlain.count(), 0);
        QCOMPARE(acceptedText.count(), 1);
        QCOMPARE(acceptedText.first().first().toString(), QStringLiteral("Majors"));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.first().first().toBool(), true);
        QVERIFY(prompt.isHidden());
    }

    void inputEditOkEmitsBothInOrder()
    {
        InputEdit prompt;
        prompt.setText(QStringLiteral("Crosses"));
        prompt.show();
        // One list shared by all three handlers records the order across signals, which separate
        // spies could not show. The bool is formatted as a number, so true reads "close(1)".
        QStringList order;
        connect(&prompt, QOverload<>::of(&InputEdit::accepted), this, [&] { order << QStringLiteral("accepted()"); });
        connect(&prompt, QOverload<const QString &>::of(&InputEdit::accepted), this,
                [&](const QString &t) { order << QStringLiteral("accepted(%1)").arg(t); });
        connect(&prompt, &InputEdit::signalClose, this, [&](bool b) { order << QStringLiteral("close(%1)").arg(b); });
        QCOMPARE(prompt.okButton()->toolTip(), QStringLiteral("Ok"));
        QVERIFY(!prompt.okButton()->icon().isNull());
        QTest::mouseClick(prompt.okButton(), Qt::LeftButton);
        QCOMPARE(order, (QStringList{"accepted()", "accepted(Crosses)", "close(1)"}));
        QVERIFY(prompt.isHidden());
    }

    void inputEditCancel()
    {
        InputEdit prompt;
        prompt.show();
        QSignalSpy rejected(&prompt, &InputEdit::rejected);
        QSignalSpy acceptedText(&prompt, QOverload<const QString &>::of(&InputEdit::accepted));
        QSignalSpy closed(&prompt, &InputEdit::signalClose);
        QCOMPARE(prompt.cancelButton()->toolTip(), QStringLiteral("Cancel"));
        QTest::mouseClick(prompt.cancelButton(), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(acceptedText.count(), 0);
        QVERIFY(prompt.isHidden());
    }
};

VANTOREL_TEST_CLASS(tst_LineEdits)
#include "tst_LineEdits.moc"
