/*
 * Drives ScriptIndicatorDialog with small inline scripts and checks what it shows and what it
 * writes back. The usual path starts in makeDialog, where building the dialog already reads the
 * script's name, help, curves and parameters into the form and the two models. A test then hands
 * over a record with setAttributes, edits the form or clicks a button, and compares the record,
 * the models and the accepted signals. Scripts that fail to parse, loop forever or answer late
 * must still leave a dialog that can be accepted. The tests share no dialog or record, so their
 * order does not matter.
 */
#include "common/TestMain.h"
#include "common/ThreadCpu.h"

#include "chart/RichTextRewrite.h"

#include "CatchingScripts.h"
#include "LateAnswers.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptIndicatorDialog.h"
#include "scripting/ScriptOptInputModel.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TAPenModel.h"
#include "ui_ScriptIndicatorDialog.h"

#include <QImage>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The counts and values differ on purpose. Two output names stand against three curves, so the
// third pen row has no name; period has just a default, while width has value 3 and default 2,
// which lets a test tell which of the two was taken. The help text reports the typeof of two
// globals, so the page shows whether the script can see them.
const QString kScript = QStringLiteral(
    "var obj = { name: 'Bands', outputNames: ['Upper', 'Lower'],"
    " curves: [{title: 'u'}, {title: 'l'}, {title: 'm'}],"
    " parameters: [{name: 'period', defaultValue: 20}, {name: 'width', value: 3, defaultValue: 2}],"
    " help: function() { return '<b>Bands</b> ' + typeof Vantorel + ' ' + typeof Plot; },"
    " info: function() { obj.infoRan = true; },"
    " exec: function() { return []; } };");

// The script comes in as text; the path is the string that the accepted signal with a name is
// expected to hand back.
std::unique_ptr<ScriptIndicatorDialog> makeDialog(const QString &script = kScript)
{
    auto dialog = std::make_unique<ScriptIndicatorDialog>(script, QStringLiteral("/x/bands.js"));
    return dialog;
}

// Gives null when the box has no such button, which the tests use to check that a button is
// absent. A click therefore needs a button known to be there.
QPushButton *button(ScriptIndicatorDialog &d, QDialogButtonBox::StandardButton which)
{
    return d.form()->buttonBox->button(which);
}

} // namespace

// Qt Test runs each private slot as a test of its own; a slot whose name ends in _data fills the
// rows for the test it is named after and is not a test itself.
class TestScriptIndicatorDialog : public QObject
{
    Q_OBJECT

private slots:
    // The help page is laid out after the script returned: only as the rich-text rewrite wrote
    // it, within its caps; what is past a cap shows as text.
    void helpIsLaidOutAsRewritten_data()
    {
        // The expression is pasted into the script as JavaScript source, shown is the trimmed
        // plain text expected on the page, and table says whether at least one table must have
        // been laid out.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("table");
        // Takes the expected text from the rewrite itself, so the rows using it check that the
        // dialog shows the same as the rewrite does, whatever its cap on tables is.
        const auto shownOf = [](const QString &text) {
            QTextDocument document;
            document.setHtml(RichTextRewrite::rewrite(text));
            return document.toPlainText().trimmed();
        };
        QTest::newRow("within") << QStringLiteral("'<h1>Bands</h1><table><tr><td>period<td>20</table>'")
                                << QStringLiteral("Bands\nperiod\n20") << true;
        QTest::newRow("tables 4 deep") << QStringLiteral("'<table><tr><td>'.repeat(4) + 'x'")
                                       << shownOf(QStringLiteral("<table><tr><td>").repeated(4) + QLatin1Char('x')) << true;
        QTest::newRow("tables 100 deep") << QStringLiteral("'<table><tr><td>'.repeat(100) + 'x'")
                                         << shownOf(QStringLiteral("<table><tr><td>").repeated(100) + QLatin1Char('x'))
                                         << true;
        // The first maxDepth tags count as markup and leave nothing in the plain text; the other
        // 1000 - maxDepth stand as literal "<b>" before the x.
        QTest::newRow("b 1000 deep") << QStringLiteral("'<b>'.repeat(1000) + 'x'")
                                     << QStringLiteral("<b>").repeated(1000 - RichTextRewrite::maxDepth) + QLatin1Char('x')
                                     << false;
        // The tag is expected back as its own text, so no image is loaded. Reading this device
        // would never reach an end.
        QTest::newRow("image file") << QStringLiteral("'<img src=\"/dev/zero\">'")
                                    << QStringLiteral("<img src=\"/dev/zero\">") << false;
        // Rows without a table around them are still expected to be laid out as one, because the
        // rewrite supplies the missing table element.
        QTest::newRow("rows without a table") << QStringLiteral("'<tbody><tr><td>x'") << QStringLiteral("x") << true;
    }
    void helpIsLaidOutAsRewritten()
    {
        QFETCH(QString, expression);
        QFETCH(QString, shown);
        QFETCH(bool, table);
        auto d = makeDialog(QStringLiteral("var obj = { name: 'H', curves: [{}], help: function() { return %1; },"
                                           " exec: function() { return [[1]]; } };")
                                .arg(expression));
        QTextBrowser *page = d->form()->textBrowser;
        QCOMPARE(page->toPlainText().trimmed(), shown);
        // A QTextTable is a QTextFrame, so a table at the top level shows up as a child frame of
        // the root frame. Plain text and literal tags leave that list empty.
        QCOMPARE(page->document()->rootFrame()->childFrames().isEmpty(), !table);
        // Grabbing paints the page without showing the window, so the nested rows go through
        // layout and drawing too, not just parsing.
        const QImage image = page->viewport()->grab().toImage();
        QVERIFY(!image.isNull());
    }

    // Parameter names are the script's: their tool tips are plain text as written, or rich text
    // as the rich-text rewrite wrote it.
    void parameterToolTipsAreRewritten()
    {
        // The first name holds markup with its table and closing tags missing; the second has a
        // "<" that starts no tag and must stay plain.
        auto d = makeDialog(QStringLiteral("var obj = { name: 'T',"
                                           " parameters: [{name: '<tbody><tr><td>p', defaultValue: 1}, {name: 'n < 2'}] };"));
        QCOMPARE(d->parameterModel()->index(0, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("<qt><table><tr><td>p</td></tr></table></qt>"));
        // The rewrite is for the tool tip alone: the cell itself shows the name as the script
        // wrote it.
        QCOMPARE(d->parameterModel()->index(0, 0).data(Qt::DisplayRole).toString(), QStringLiteral("<tbody><tr><td>p"));
        QCOMPARE(d->parameterModel()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("n < 2"));
    }

    void readsTheScript()
    {
        auto d = makeDialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("Bands"));
        // The bold tags vanish in plain text, and both typeof answers are "undefined": neither
        // global exists for the script here.
        QCOMPARE(d->form()->textBrowser->toPlainText(), QStringLiteral("Bands undefined undefined"));
        // One pen row per curve, named by position from outputNames. Row 2 has no third name to
        // take, so its text is empty rather than the curve's title.
        QCOMPARE(d->penModel()->rowCount(), 3);
        QCOMPARE(d->penModel()->index(0, 0).data().toString(), QStringLiteral("Upper"));
        QCOMPARE(d->penModel()->index(2, 0).data().toString(), QString());
        QCOMPARE(d->parameterModel()->rowCount(), 2);
        QCOMPARE(d->parameterModel()->index(0, 0).data().toString(), QStringLiteral("period"));
        // Defaults, numbers staying numbers.
        QCOMPARE(d->parameterModel()->optInputValueAt(0), QVariant(20));
        // With no record set, the default 2 is shown although the script also gives value 3.
        QCOMPARE(d->parameterModel()->optInputValueAt(1), QVariant(2));
        QCOMPARE(d->form()->priceSource->count(), 7);
        QCOMPARE(d->form()->priceSource->itemText(0), QStringLiteral("Open"));
        // The item's data is the number that the record stores as its price source, so the tests
        // compare data and not the label.
        QCOMPARE(d->form()->priceSource->currentData().toInt(), 0);
        QVERIFY(!d->form()->priceSource->isEnabled());
        QCOMPARE(d->form()->barsOffset->minimum(), -200);
        QCOMPARE(d->form()->barsOffset->maximum(), 200);
        // A new dialog starts outside apply mode, with Cancel and without Apply.
        QVERIFY(button(*d, QDialogButtonBox::Cancel));
        QVERIFY(!button(*d, QDialogButtonBox::Apply));
    }

    void okWritesTheRecord()
    {
        auto d = makeDialog();
        auto *record = new hvta::IndicatorAttributes;
        d->setAttributes(record);
        // A record without a parent becomes the dialog's child, so the test must not delete it.
        QCOMPARE(record->parent(), d.get());
        // Column 1 holds the value. It is set as text, as an editor might deliver it, and is later
        // expected as "50", while the untouched second row stays the number 2.
        d->parameterModel()->setData(d->parameterModel()->index(0, 1), QStringLiteral("50"));
        // In the pen model column 1 is the colour and column 2 the width; row 1 is the pen checked
        // in the record below.
        d->penModel()->setData(d->penModel()->index(1, 1), QStringLiteral("#ff0000"));
        d->penModel()->setData(d->penModel()->index(1, 2), 5);
        d->form()->levels->setText(QStringLiteral("30,70"));
        d->form()->yMax->setText(QStringLiteral("100"));
        d->form()->barsOffset->setValue(-4);
        // The signal is overloaded, so each spy has to name its signature. One click on OK is
        // expected to emit both forms once.
        QSignalSpy withName(d.get(), qOverload<QString, hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
        QSignalSpy plain(d.get(), qOverload<hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
        QTest::mouseClick(button(*d, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(withName.count(), 1);
        QCOMPARE(plain.count(), 1);
        QCOMPARE(withName.at(0).at(0).toString(), QStringLiteral("/x/bands.js"));
        QCOMPARE(withName.at(0).at(1).value<hvta::IndicatorAttributes *>(), record);
        const hvta::IndicatorParameters parameters = record->parameters();
        QCOMPARE(parameters.size(), 2);
        // Entries are keyed by row number and not by the script's name: period is stored as "0"
        // and width as "1".
        QCOMPARE(parameters.at(0).name, QStringLiteral("0"));
        QCOMPARE(parameters.at(0).value.toString(), QStringLiteral("50"));
        QCOMPARE(parameters.at(1).name, QStringLiteral("1"));
        QCOMPARE(parameters.at(1).value, QVariant(2));
        QCOMPARE(record->pens().size(), 3);
        QCOMPARE(record->pens().at(1).value<QPen>().color(), QColor(Qt::red));
        QCOMPARE(record->pens().at(1).value<QPen>().width(), 5);
        QCOMPARE(record->levels(), QStringLiteral("30,70"));
        QCOMPARE(record->yMax(), QStringLiteral("100"));
        // The field was left alone, so its empty text is what gets written.
        QCOMPARE(record->yMin(), QString());
        QCOMPARE(record->barsOffset(), -4);
        QCOMPARE(record->priceSource(), 0);
    }

    void nullValuesAreLeftOut()
    {
        // Parameter a has neither value nor default, so there is nothing to store for it.
        // Parameter b keeps the key of its row, which gives one entry named "1" and not "0".
        auto d = makeDialog(QStringLiteral("var obj = { parameters: [{name: 'a'}, {name: 'b', defaultValue: 1}] };"));
        auto *record = new hvta::IndicatorAttributes;
        d->setAttributes(record);
        // Called for its effect: it writes the form into the record without a click on OK.
        d->attributes();
        QCOMPARE(record->parameters().size(), 1);
        QCOMPARE(record->parameters().at(0).name, QStringLiteral("1"));
    }

    void restoreDefaultsKeepsTheAxisTexts()
    {
        auto d = makeDialog();
        auto *record = new hvta::IndicatorAttributes;
        record->setLevels(QStringLiteral("1,2"));
        record->setBarsOffset(7);
        record->setPriceSource(3);
        // Just row 0 has an entry, so one load covers both cases: period takes 99 from the record,
        // and width has to fall back on the script.
        record->setParameters({{QStringLiteral("0"), 99}});
        record->setPens({QVariant::fromValue(QPen(QColor(Qt::green), 6))});
        d->setAttributes(record);
        QCOMPARE(d->form()->priceSource->currentData().toInt(), 3);
        QCOMPARE(d->parameterModel()->optInputValueAt(0), QVariant(99));
        // The second has no entry "1": its own value comes before its default.
        QCOMPARE(d->parameterModel()->optInputValueAt(1), QVariant(3));
        QCOMPARE(d->penModel()->pens().at(0).color(), QColor(Qt::green));
        // Typed after the record was loaded, so finding "5" after the click shows that restoring
        // brings back neither the record's "1,2" nor an empty text.
        d->form()->levels->setText(QStringLiteral("5"));
        QTest::mouseClick(button(*d, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
        QCOMPARE(d->form()->levels->text(), QStringLiteral("5"));
        // The offset goes from 7 to 0 and the price source from 3 to 0. Unlike the axis texts,
        // these two are reset.
        QCOMPARE(d->form()->barsOffset->value(), 0);
        QCOMPARE(d->form()->priceSource->currentData().toInt(), 0);
        // Restoring goes back to the script's default 20, not to the 99 that the record brought.
        QCOMPARE(d->parameterModel()->optInputValueAt(0), QVariant(20));
        QCOMPARE(d->penModel()->pens().at(0).width(), 2);
        QVERIFY(d->penModel()->pens().at(0).color() != QColor(Qt::green));
    }

    void recordWithoutParametersKeepsTheDefaults()
    {
        auto d = makeDialog();
        // An empty parameter list is treated differently from a list that lacks one entry: width
        // stays at its default 2 here, where a partly filled record gives 3.
        d->setAttributes(new hvta::IndicatorAttributes);
        QCOMPARE(d->parameterModel()->optInputValueAt(0), QVariant(20));
        QCOMPARE(d->parameterModel()->optInputValueAt(1), QVariant(2));
    }

    void applyMode()
    {
        auto d = makeDialog();
        // Must be declared after the dialog. setAttributes makes the dialog its parent, and locals
        // are destroyed in reverse order, so the record goes first and detaches itself; the other
        // way round the dialog would delete an object on the stack.
        hvta::IndicatorAttributes owned;
        d->setAttributes(&owned);
        d->setApplyMode(true);
        QVERIFY(button(*d, QDialogButtonBox::Apply));
        QVERIFY(button(*d, QDialogButtonBox::Close));
        QVERIFY(!button(*d, QDialogButtonBox::Cancel));
        QCOMPARE(button(*d, QDialogButtonBox::Close)->shortcut(), QKeySequence(Qt::Key_Escape));
        // The window has to be really visible, or the checks that Apply keeps it open and Close
        // hides it would prove nothing.
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QSignalSpy plain(d.get(), qOverload<hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
        d->form()->barsOffset->setValue(2);
        QTest::mouseClick(button(*d, QDialogButtonBox::Apply), Qt::LeftButton);
        // Apply writes the record and emits just as OK does, but leaves the dialog open.
        QCOMPARE(plain.count(), 1);
        QCOMPARE(owned.barsOffset(), 2);
        QVERIFY(d->isVisible());
        QVERIFY(!d->form()->priceSource->isEnabled());
        QTest::mouseClick(button(*d, QDialogButtonBox::Close), Qt::LeftButton);
        // The count is still 1: Close hides the dialog without accepting.
        QCOMPARE(plain.count(), 1);
        QVERIFY(!d->isVisible());
        // The mode can be switched back on the same dialog, which brings Cancel back and removes
        // Apply.
        d->setApplyMode(false);
        QVERIFY(button(*d, QDialogButtonBox::Cancel));
        QVERIFY(!button(*d, QDialogButtonBox::Apply));
    }

    void brokenScriptStillAccepts()
    {
        // The unclosed brace keeps the script from parsing, so there is no obj to read. The title
        // becomes the text "undefined", both models stay empty, and OK still emits with the path.
        auto d = makeDialog(QStringLiteral("var obj = {"));
        QCOMPARE(d->windowTitle(), QStringLiteral("undefined"));
        QCOMPARE(d->parameterModel()->rowCount(), 0);
        QCOMPARE(d->penModel()->rowCount(), 0);
        d->setAttributes(new hvta::IndicatorAttributes);
        QSignalSpy withName(d.get(), qOverload<QString, hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
        QTest::mouseClick(button(*d, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(withName.count(), 1);
        QCOMPARE(withName.at(0).at(0).toString(), QStringLiteral("/x/bands.js"));
    }

    void endlessScriptDoesNotHangTheDialog()
    {
        // Started before the dialog is built, because help runs during construction. The bound is
        // the load limit plus an allowance for stopping the script.
        const vantorel::test::ThreadCpuClock cpu;
        auto d = makeDialog(QStringLiteral("var obj = { name: 'x', help: function() { for (;;) {} } };"));
        QVERIFY2(cpu.usedMs() < ScriptEngine::LoadLimit + scriptingtest::kStopCostMs, qPrintable(cpu.text()));
        QVERIFY(d->form()->textBrowser->toPlainText().contains(QStringLiteral("Script interrupted")));
        // The interruption replaces the help page but does not cost the dialog the name.
        QCOMPARE(d->windowTitle(), QStringLiteral("x"));
    }

    // What obj declares is read under the time limit: getters there run script code.
    void endlessReadingDoesNotHangTheDialog_data()
    {
        QTest::addColumn<QString>("program");
        // Each row puts the endless loop behind a different read, so that every one of these has
        // to fall under the limit.
        QTest::newRow("name") << QStringLiteral("var obj = { get name() { for (;;) {} } };");
        QTest::newRow("output names") << QStringLiteral("var obj = { name: 'x', curves: [{}], get outputNames() { for (;;) {} } };");
        QTest::newRow("parameter") << QStringLiteral("var obj = { name: 'x', parameters: [{ name: 'n', get defaultValue() { for (;;) {} } }] };");
        // Here help itself returns at once; the loop starts when its result is turned into text.
        QTest::newRow("text of help") << QStringLiteral("var obj = { name: 'x', help: function() { return { toString: function() { for (;;) {} } } } };");
    }

    void endlessReadingDoesNotHangTheDialog()
    {
        QFETCH(QString, program);
        auto d = makeDialog(program);
        QVERIFY(d->form()->textBrowser->toPlainText().contains(QStringLiteral("Script interrupted")));
        // After an interrupted reading the dialog must still take a record and accept exactly
        // once.
        d->setAttributes(new hvta::IndicatorAttributes);
        QSignalSpy accepted(d.get(), qOverload<hvta::IndicatorAttributes *>(&ScriptIndicatorDialog::accepted));
        QTest::mouseClick(button(*d, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
    }

    // The parameters are read once, within the dialog's timed reading: a getter there that
    // answers twice and then runs on is not read again when the record is applied, nor when the
    // defaults are restored.
    void parametersAreReadOnce_data()
    {
        QTest::addColumn<QString>("program");
        // Applied is the value expected after setAttributes, restored the one after a click on
        // RestoreDefaults.
        QTest::addColumn<QVariant>("applied");
        QTest::addColumn<QVariant>("restored");
        // A getter that answers `answer` twice, then spins and answers `late`.
        const auto twice = [](const QString &answer, const QString &late) {
            // The counter lives in the closure, so reads 1 and 2 give the answer and read 3 runs
            // the late function. The late values 99 and 98 differ from the good ones, so an extra
            // read would also show as a wrong number. Both texts go into one arg call, which keeps
            // a percent sign in one from being taken as a place marker for the other.
            return QStringLiteral("(function () { var reads = 0; return function () {"
                                  " if (++reads > 2) return (%1)(); return %2; }; })()")
                .arg(scriptingtest::lateFunction(late), answer);
        };
        // The rows move the getter inward step by step: the whole list, one element, then a single
        // field of an element.
        QTest::newRow("parameters") << QStringLiteral("var obj = { name: 'x' }; Object.defineProperty(obj, 'parameters', { get: %1 });")
                                           .arg(twice(QStringLiteral("[{ name: 'n', defaultValue: 20 }]"),
                                                      QStringLiteral("[{ name: 'n', defaultValue: 99, value: 98 }]")))
                                    << QVariant(20) << QVariant(20);
        QTest::newRow("element") << QStringLiteral("var obj = { name: 'x', parameters: [] };"
                                                   " Object.defineProperty(obj.parameters, 0, { get: %1 });")
                                        .arg(twice(QStringLiteral("{ name: 'n', defaultValue: 20 }"),
                                                   QStringLiteral("{ name: 'n', defaultValue: 99, value: 98 }")))
                                 << QVariant(20) << QVariant(20);
        QTest::newRow("default value") << QStringLiteral("var obj = { name: 'x', parameters: [{ name: 'n' }] };"
                                                         " Object.defineProperty(obj.parameters[0], 'defaultValue', { get: %1 });")
                                              .arg(twice(QStringLiteral("20"), QStringLiteral("99")))
                                       << QVariant(20) << QVariant(20);
        // The one row where the two results differ: applying a record takes the script's value 3
        // ahead of its default, while restoring goes to the default 20.
        QTest::newRow("value") << QStringLiteral("var obj = { name: 'x', parameters: [{ name: 'n', defaultValue: 20 }] };"
                                                 " Object.defineProperty(obj.parameters[0], 'value', { get: %1 });")
                                      .arg(twice(QStringLiteral("3"), QStringLiteral("98")))
                               << QVariant(3) << QVariant(20);
    }

    void parametersAreReadOnce()
    {
        QFETCH(QString, program);
        QFETCH(QVariant, applied);
        QFETCH(QVariant, restored);
        auto d = makeDialog(program);
        QCOMPARE(d->parameterModel()->rowCount(), 1);
        QCOMPARE(d->parameterModel()->index(0, 0).data().toString(), QStringLiteral("n"));
        // A record whose parameters name none of the script's rows, as a study's may.
        auto *record = new hvta::IndicatorAttributes;
        // The list must not be empty, since an empty one would leave the defaults in place; with
        // an entry that matches no row, the script's own value comes into play.
        record->setParameters({{QStringLiteral("other"), 1}});
        // Three rounds are more than the two good answers of the getter, so even a single read per
        // round would reach the late one.
        for (int i = 0; i < 3; ++i) {
            d->setAttributes(record);
            QCOMPARE(d->parameterModel()->optInputValueAt(0), applied);
        }
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(button(*d, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
            QCOMPARE(d->parameterModel()->optInputValueAt(0), restored);
        }
    }

    void unadoptedRecordGoesWithTheDialog()
    {
        // A QPointer turns null when its object is deleted, so it can be tested after the dialog
        // has gone.
        QPointer<hvta::IndicatorAttributes> record = new hvta::IndicatorAttributes;
        {
            auto d = makeDialog();
            d->setAttributes(record);
        }
        QVERIFY(!record);
        // A record that has an owner stays with it.
        QObject owner;
        auto *kept = new hvta::IndicatorAttributes;
        // The parent is set before the dialog sees the record: the dialog adopts just a record
        // without one. The owner deletes this record when the test ends.
        kept->setParent(&owner);
        {
            auto d = makeDialog();
            d->setAttributes(kept);
        }
        QCOMPARE(kept->parent(), &owner);
    }

    void optInputModel()
    {
        // The model is tested alone here, without a script or a dialog.
        ScriptOptInputModel model;
        model.appendParameter(QStringLiteral("p"), QStringLiteral("1"));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Value"));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        // Names are read-only and carry the tool tip; values can be edited and have none.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("p"));
        QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
        // Just an edit counts as a change: setting the display role is refused. The spy is created
        // afterwards, so its single signal belongs to the accepted edit.
        QVERIFY(!model.setData(model.index(0, 1), 5, Qt::DisplayRole));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(model.index(0, 1), 5));
        QCOMPARE(changed.count(), 1);
        // The number 5 replaces the text "1" and stays a number; the model does not convert it to
        // the old type.
        QCOMPARE(model.optInputValueAt(0), QVariant(5));
        // The model is a flat table, so a row has no children.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    }
};

// The include after this line brings in the generated meta-object code, which a Q_OBJECT class
// defined in a source file needs in that same file.
VANTOREL_TEST_CLASS(TestScriptIndicatorDialog)
#include "tst_ScriptIndicatorDialog.moc"
