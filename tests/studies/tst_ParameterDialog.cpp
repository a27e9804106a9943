/*
 * Checks the parameter dialog for TA-Lib functions both as an insert form and as an edit form for
 * a study on a chart. Values go from an IndicatorAttributes record into the fields and the two
 * table models with setAttributes, and back into the same record with writeAttributes; Ok and
 * Apply write the record and then announce it with the accepted signals. Several tests follow the
 * ownership of the record: one with a parent stays with it, while the insert form's record belongs
 * to the dialog until a study takes it over. Dialogs that delete themselves on closing are watched
 * through QPointer.
 */
#include "common/TestMain.h"

#include "chart/ChartHost.h"
#include "chart/PlotDisplayName.h"
#include "studies/ColorItemDelegate.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"
#include "studies/StudyDialog.h"
#include "studies/SwatchComboBox.h"
#include "studies/TAOptInputModel.h"
#include "studies/TAPenModel.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

using AcceptedWithName = void (IndicatorParameterDialog::*)(const QString &, hvta::IndicatorAttributes *);
using AcceptedRecord = void (IndicatorParameterDialog::*)(hvta::IndicatorAttributes *);
// The signal accepted is overloaded, so its bare name is ambiguous in connect and QSignalSpy. The
// exact pointer type picks one of the two overloads.
const AcceptedWithName acceptedWithName = &IndicatorParameterDialog::accepted;
const AcceptedRecord acceptedRecord = &IndicatorParameterDialog::accepted;

// Gives null unless a child has both this type and this object name. The tests use the result
// directly, so the object names in the form are part of what they rely on.
template <typename T>
T *field(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

QPushButton *button(QWidget *dialog, QDialogButtonBox::StandardButton which)
{
    return field<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

QList<QDialogButtonBox::StandardButton> buttons(QWidget *dialog)
{
    QDialogButtonBox *box = field<QDialogButtonBox>(dialog, "buttonBox");
    QList<QDialogButtonBox::StandardButton> out;
    for (QAbstractButton *b : box->buttons())
        out << box->standardButton(b);
    // Sorted by enum value, so the comparison does not hang on the order in which the box hands
    // out its buttons. Expected lists have to be written in the same order, for example Ok, Close,
    // Apply, RestoreDefaults.
    std::sort(out.begin(), out.end());
    return out;
}

// A record with an owner of its own, as a study's record is: the dialog leaves it alone.
hvta::IndicatorAttributes *recordOwnedBy(QObject *owner)
{
    auto *attributes = new hvta::IndicatorAttributes;
    attributes->setParent(owner);
    return attributes;
}

// A dialog that goes when it closes, shown on the record.
IndicatorParameterDialog *openDialog(const QString &function, hvta::IndicatorAttributes *attributes)
{
    // Must be on the heap, as WA_DeleteOnClose deletes the dialog when it closes. Callers keep a
    // QPointer to see it go.
    auto *dialog = new IndicatorParameterDialog(function);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttributes(attributes);
    dialog->show();
    return dialog;
}

} // namespace

class tst_ParameterDialog : public QObject
{
    Q_OBJECT

private:
    // The custom colours found at the start. They are read once before the first test and written
    // back after each one.
    QVector<QColor> m_savedSwatches;

private slots:
    void initTestCase()
    {
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            m_savedSwatches << QColorDialog::customColor(i);
    }

    // The swatches are process-wide: put back what was there.
    void cleanup()
    {
        for (int i = 0; i < m_savedSwatches.size(); ++i)
            QColorDialog::setCustomColor(i, m_savedSwatches.at(i));
    }

    void formForAFunction()
    {
        IndicatorParameterDialog dialog(QStringLiteral("MACD"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("MACD (Moving Average Convergence/Divergence)"));
        // MACD has three options, the fast, slow and signal periods, and three outputs, so both
        // tables get three rows.
        QCOMPARE(dialog.optInputModel()->rowCount(), 3);
        QCOMPARE(dialog.penModel()->rowCount(), 3);
        QCOMPARE(dialog.penModel()->index(1, 0).data().toString(), QStringLiteral("outMACDSignal"));
        QComboBox *source = field<QComboBox>(&dialog, "priceSource");
        QStringList items;
        QList<int> codes;
        for (int i = 0; i < source->count(); ++i) {
            items << source->itemText(i);
            codes << source->itemData(i).toInt();
        }
        QCOMPARE(items, (QStringList{"Open", "High", "Low", "Close", "Median", "Typical", "Weighted"}));
        // The codes do not follow the list order: Close is fourth in the list but has code 0. The
        // record stores the code, so a list index must never be written in its place.
        QCOMPARE(codes, (QList<int>{1, 2, 3, 0, 4, 5, 6}));
        QCOMPARE(source->currentData().toInt(), 0);
        QSpinBox *offset = field<QSpinBox>(&dialog, "barsOffset");
        QCOMPARE(offset->minimum(), -200);
        QCOMPARE(offset->maximum(), 200);
        QCOMPARE(field<QLineEdit>(&dialog, "yMax")->placeholderText(), QStringLiteral("Auto"));
        QVERIFY(button(&dialog, QDialogButtonBox::Ok)->isDefault());
        QCOMPARE(button(&dialog, QDialogButtonBox::Cancel)->shortcut(), QKeySequence(Qt::Key_Escape));
        QCOMPARE(buttons(&dialog), (QList<QDialogButtonBox::StandardButton>{
                                       QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::RestoreDefaults}));
        QVERIFY(qobject_cast<ColorItemDelegate *>(field<QTableView>(&dialog, "penTable")->itemDelegateForColumn(1)));

        // A function the library does not know still gives a dialog that can be used, with no
        // function info and two empty tables.
        IndicatorParameterDialog unknown(QStringLiteral("NOSUCH"));
        QVERIFY(!unknown.funcInfo());
        QCOMPARE(unknown.optInputModel()->rowCount(), 0);
        QCOMPARE(unknown.penModel()->rowCount(), 0);
    }

    void loadsAndWritesTheRecord()
    {
        IndicatorParameterDialog dialog(QStringLiteral("BBANDS"));
        // Declared after the dialog, so the owner and its record are destroyed first. The dialog
        // has to cope with outliving its record, which aDestroyedRecordIsNotWritten checks
        // directly.
        QObject owner;
        hvta::IndicatorAttributes &attributes = *recordOwnedBy(&owner);
        attributes.setPriceSource(5);
        attributes.setLevels(QStringLiteral("1.1 1.2"));
        attributes.setDisplayDigits(QStringLiteral("4"));
        attributes.setYMax(QStringLiteral("2"));
        // The axis limits are kept as text. "abc" is no number, yet it must be shown and written
        // back as it stands.
        attributes.setYMin(QStringLiteral("abc"));
        attributes.setBarsOffset(-3);
        // Parameters are named by the index of the option. BBANDS has four; only the first two are
        // stored, the second as text, to check defaults and conversion below.
        attributes.setParameters({{QStringLiteral("0"), 21}, {QStringLiteral("1"), QStringLiteral("2.5")}});
        attributes.setPens({QVariant::fromValue(QPen(QColor("#112233"), 4, Qt::DotLine))});
        dialog.setAttributes(&attributes);
        QCOMPARE(dialog.attributes(), &attributes);
        QCOMPARE(attributes.parent(), &owner); // owned elsewhere: not taken
        QCOMPARE(field<QComboBox>(&dialog, "priceSource")->currentData().toInt(), 5);
        QCOMPARE(field<QLineEdit>(&dialog, "levels")->text(), QStringLiteral("1.1 1.2"));
        QCOMPARE(field<QLineEdit>(&dialog, "digits")->text(), QStringLiteral("4"));
        QCOMPARE(field<QLineEdit>(&dialog, "yMin")->text(), QStringLiteral("abc"));
        QCOMPARE(field<QSpinBox>(&dialog, "barsOffset")->value(), -3);
        QCOMPARE(dialog.optInputModel()->index(0, 1).data().toInt(), 21);
        QCOMPARE(dialog.optInputModel()->index(1, 1).data().toDouble(), 2.5);
        // Option 2 was not in the record, so its row shows the default, 2.0.
        QCOMPARE(dialog.optInputModel()->index(2, 1).data().toDouble(), 2.0);
        QCOMPARE(dialog.penModel()->pens().at(0).color(), QColor("#112233"));
        QCOMPARE(dialog.penModel()->pens().at(0).width(), 4);
        QCOMPARE(dialog.penModel()->pens().at(0).style(), Qt::SolidLine); // style is not taken over

        field<QLineEdit>(&dialog, "yMax")->setText(QStringLiteral("3"));
        field<QSpinBox>(&dialog, "barsOffset")->setValue(7);
        // Index 0 is Open, whose code is 1, and 1 is what the record must hold afterwards.
        field<QComboBox>(&dialog, "priceSource")->setCurrentIndex(0); // Open
        dialog.optInputModel()->setData(dialog.optInputModel()->index(3, 1), 2);
        // Writing fills the record that was set and returns it; no new record is made.
        QCOMPARE(dialog.writeAttributes(), &attributes);
        QCOMPARE(attributes.yMax(), QStringLiteral("3"));
        QCOMPARE(attributes.yMin(), QStringLiteral("abc"));
        QCOMPARE(attributes.barsOffset(), 7);
        QCOMPARE(attributes.priceSource(), 1);
        const hvta::IndicatorParameters written = attributes.parameters();
        // All four options are written, including the two the record did not have before.
        QCOMPARE(written.size(), 4);
        QCOMPARE(written.at(0).name, QStringLiteral("0"));
        QCOMPARE(written.at(0).value.userType(), int(QMetaType::Int));
        QCOMPARE(written.at(0).value.toInt(), 21);
        // The type follows the option and not the stored value: 2.5 came in as text and goes back
        // as a double, while the period stays an integer.
        QCOMPARE(written.at(1).value.userType(), int(QMetaType::Double));
        QCOMPARE(written.at(3).value.toInt(), 2);
        // One pen was stored, but one is written for each of the three outputs.
        QCOMPARE(attributes.pens().size(), 3);
        QCOMPARE(attributes.pens().at(0).value<QPen>().color(), QColor("#112233"));
    }

    void unusableStoredValuesFallBack_data()
    {
        QTest::addColumn<int>("source");
        // Valid codes run from 0 to 6, so 7 and -1 lie just outside the two ends. Both must end up
        // at Close, code 0.
        QTest::newRow("source 7") << 7;
        QTest::newRow("source -1") << -1;
    }

    void unusableStoredValuesFallBack()
    {
        QFETCH(int, source);
        IndicatorParameterDialog dialog(QStringLiteral("MACD"));
        QObject owner;
        hvta::IndicatorAttributes &attributes = *recordOwnedBy(&owner);
        attributes.setPriceSource(source);
        // Only option 1 stored, and option 2 as a text that is no number.
        attributes.setParameters({{QStringLiteral("1"), 40}, {QStringLiteral("2"), QStringLiteral("x")}});
        attributes.setPens({QVariant::fromValue(QPen(Qt::red)), QVariant::fromValue(QPen(Qt::green)),
                            QVariant::fromValue(QPen(Qt::blue)), QVariant::fromValue(QPen(Qt::cyan)),
                            QVariant::fromValue(QPen(Qt::magenta))});
        dialog.setAttributes(&attributes);
        QCOMPARE(field<QComboBox>(&dialog, "priceSource")->currentData().toInt(), 0);
        // The defaults for MACD are 12, 26 and 9. Option 0 is missing and takes 12, option 1 keeps
        // its stored 40, and option 2 falls back to 9 because "x" cannot be read.
        QCOMPARE(dialog.optInputModel()->index(0, 1).data().toInt(), 12);
        QCOMPARE(dialog.optInputModel()->index(1, 1).data().toInt(), 40);
        QCOMPARE(dialog.optInputModel()->index(2, 1).data().toInt(), 9);
        // Five pens for three outputs: the three rows take the first three.
        QCOMPARE(dialog.penModel()->rowCount(), 3);
        QCOMPARE(dialog.penModel()->pens().at(2).color(), QColor(Qt::blue));
    }

    void restoreDefaultsKeepsTheAxisTexts()
    {
        IndicatorParameterDialog dialog(QStringLiteral("RSI"));
        QObject owner;
        hvta::IndicatorAttributes &attributes = *recordOwnedBy(&owner);
        attributes.setPriceSource(2);
        attributes.setBarsOffset(12);
        attributes.setYMax(QStringLiteral("100"));
        attributes.setLevels(QStringLiteral("30 70"));
        attributes.setParameters({{QStringLiteral("0"), 3}});
        attributes.setPens({QVariant::fromValue(QPen(Qt::black, 5))});
        dialog.setAttributes(&attributes);
        dialog.show();
        // The reset covers the price source, the offset, the options and the pens: code 2 goes
        // back to 0, 12 bars to 0, period 3 to 14. The axis maximum and the levels are not
        // touched.
        QTest::mouseClick(button(&dialog, QDialogButtonBox::RestoreDefaults), Qt::LeftButton);
        QCOMPARE(field<QComboBox>(&dialog, "priceSource")->currentData().toInt(), 0);
        QCOMPARE(field<QSpinBox>(&dialog, "barsOffset")->value(), 0);
        QCOMPARE(dialog.optInputModel()->index(0, 1).data().toInt(), 14);
        QCOMPARE(dialog.penModel()->pens().at(0).color(), QColor("#0094FF"));
        QCOMPARE(dialog.penModel()->pens().at(0).width(), 2);
        QCOMPARE(field<QLineEdit>(&dialog, "yMax")->text(), QStringLiteral("100"));
        QCOMPARE(field<QLineEdit>(&dialog, "levels")->text(), QStringLiteral("30 70"));
        // Restoring defaults only refills the form; unlike Ok it must not close the dialog.
        QVERIFY(dialog.isVisible());
    }

    void okEmitsBothSignalsNameFirst()
    {
        QObject owner;
        hvta::IndicatorAttributes &attributes = *recordOwnedBy(&owner);
        IndicatorParameterDialog *dialog = openDialog(QStringLiteral("SMA"), &attributes);
        QPointer<IndicatorParameterDialog> guard(dialog);
        QStringList order;
        QList<hvta::IndicatorAttributes *> records;
        // Both handlers append to the same lists, so the order across the two signals is recorded,
        // which two separate spies could not show.
        connect(dialog, acceptedWithName, this, [&](const QString &name, hvta::IndicatorAttributes *a) {
            order << QStringLiteral("named ") + name;
            records << a;
            // Changed behind the dialog's back: the second signal writes the form again.
            a->setBarsOffset(99);
        });
        connect(dialog, acceptedRecord, this, [&](hvta::IndicatorAttributes *a) {
            order << QStringLiteral("record");
            records << a;
        });
        dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 50);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        QCOMPARE(order, (QStringList{"named SMA", "record"}));
        QCOMPARE(records, (QList<hvta::IndicatorAttributes *>{&attributes, &attributes}));
        // The form's offset is 0. The 99 set by the first handler is gone because the record was
        // written once more before the second signal.
        QCOMPARE(attributes.barsOffset(), 0);
        QCOMPARE(hvta::parameterValue(attributes.parameters(), QStringLiteral("0")).toInt(), 50);
        // The dialog is deleted from the event loop after closing. The macro keeps the loop
        // running until the pointer turns null or the time is up.
        QTRY_VERIFY(!guard);
    }

    void cancelEmitsNothing()
    {
        QObject owner;
        hvta::IndicatorAttributes &attributes = *recordOwnedBy(&owner);
        IndicatorParameterDialog *dialog = openDialog(QStringLiteral("SMA"), &attributes);
        QPointer<IndicatorParameterDialog> guard(dialog);
        QSignalSpy named(dialog, acceptedWithName);
        QSignalSpy plain(dialog, acceptedRecord);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        QCOMPARE(named.count(), 0);
        QCOMPARE(plain.count(), 0);
        QTRY_VERIFY(!guard);
    }

    void editFormAppliesToTheStudyAndStaysOpen()
    {
        ChartHost host(QSize(600, 400));
        host.setBars(ChartHost::randomWalk(120));
        auto *study = new TaLibIndicatorPlot(QStringLiteral("RSI"), new hvta::IndicatorAttributes);
        host.addIndicator(study);
        // Kept to show that applying changes the study's record in place and does not swap it for
        // another one.
        hvta::IndicatorAttributes *record = study->attributes();

        // The edit dialog deletes itself on closing, so a plain pointer would dangle after the
        // Escape below.
        QPointer<IndicatorParameterDialog> dialog = IndicatorParameterDialog::openEditDialog(study, &host);
        QCOMPARE(dialog->editMode(), 1);
        QCOMPARE(buttons(dialog), (QList<QDialogButtonBox::StandardButton>{
                                      QDialogButtonBox::Ok, QDialogButtonBox::Close, QDialogButtonBox::Apply,
                                      QDialogButtonBox::RestoreDefaults}));
        QCOMPARE(button(dialog, QDialogButtonBox::Close)->shortcut(), QKeySequence(Qt::Key_Escape));
        QSignalSpy applied(dialog.data(), acceptedRecord);
        QSignalSpy named(dialog.data(), acceptedWithName);

        dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 9);
        // Each Apply sends the signal with the record alone. The signal with the name stays
        // silent, so a receiver that inserts a study on it does not add a second one.
        QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
        dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 5);
        QTest::mouseClick(button(dialog, QDialogButtonBox::Apply), Qt::LeftButton);
        QCOMPARE(applied.count(), 2);
        QCOMPARE(named.count(), 0);
        QCOMPARE(applied.at(0).at(0).value<hvta::IndicatorAttributes *>(), record);
        QCOMPARE(applied.at(1).at(0).value<hvta::IndicatorAttributes *>(), record);
        QVERIFY(dialog->isVisible());
        QCOMPARE(study->attributes(), record);
        // The title is built from the record's options, so "RSI (5)" shows that the last applied
        // period has reached the study.
        QCOMPARE(study->title(), QStringLiteral("RSI (5)"));

        // Escape closes without applying.
        dialog->optInputModel()->setData(dialog->optInputModel()->index(0, 1), 30);
        // Escape is the shortcut of the Close button, and shortcuts belong to the active window.
        dialog->activateWindow();
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog);
        QCOMPARE(applied.count(), 2);
        QCOMPARE(study->title(), QStringLiteral("RSI (5)"));

        // Back to the insert form's buttons.
        IndicatorParameterDialog other(QStringLiteral("RSI"));
        // Switching to the edit form and back must bring Cancel back and leave neither Close nor
        // Apply behind.
        other.setEditMode(1);
        other.setEditMode(0);
        QCOMPARE(buttons(&other), (QList<QDialogButtonBox::StandardButton>{
                                      QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::RestoreDefaults}));
    }

    void aDestroyedRecordIsNotWritten()
    {
        IndicatorParameterDialog dialog(QStringLiteral("SMA"));
        // With no record set there is nothing to write into, and the result is null.
        QVERIFY(!dialog.writeAttributes());
        QObject owner;
        auto *attributes = recordOwnedBy(&owner);
        dialog.setAttributes(attributes);
        QCOMPARE(attributes->parent(), &owner); // owned elsewhere: not taken
        // Deletes the record while the dialog still refers to it. The dialog has to notice this
        // and answer null, not hand out the old address.
        delete attributes;
        QVERIFY(!dialog.attributes());
        QSignalSpy named(&dialog, acceptedWithName);
        QVERIFY(!dialog.writeAttributes());
        QVERIFY(QMetaObject::invokeMethod(&dialog, "accept"));
        // Ok still sends the named signal, now with a null record, so a receiver must check the
        // pointer before using it.
        QCOMPARE(named.count(), 1);
        QVERIFY(!named.first().at(1).value<hvta::IndicatorAttributes *>());
    }

    // The insert form's record goes with the dialog when nothing adopted it.
    void theInsertRecordDoesNotOutliveACancelledDialog()
    {
        QWidget window;
        QPointer<IndicatorParameterDialog> dialog = IndicatorParameterDialog::openInsertDialog(QStringLiteral("EMA"), &window);
        // Taken before the click, because the dialog can no longer be asked for its record once it
        // is gone.
        QPointer<hvta::IndicatorAttributes> record(dialog->attributes());
        QVERIFY(record);
        QCOMPARE(record->parent(), dialog.data());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QTest::mouseClick(button(dialog, QDialogButtonBox::Cancel), Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // The record was a child of the dialog and nothing gave it another parent, so it was
        // destroyed along with it.
        QVERIFY(!record);
    }

    void theInsertRecordGoesToTheStudy()
    {
        QWidget window;
        QPointer<IndicatorParameterDialog> dialog = IndicatorParameterDialog::openInsertDialog(QStringLiteral("EMA"), &window);
        std::unique_ptr<TaLibIndicatorPlot> study;
        connect(dialog.data(), acceptedWithName, this, [&](const QString &function, hvta::IndicatorAttributes *a) {
            // Building the study with the record makes the study its parent. This happens while
            // the signal is handled, before the dialog is deleted, which is what keeps the record
            // alive.
            study.reset(new TaLibIndicatorPlot(function, a));
        });
        QPointer<hvta::IndicatorAttributes> record(dialog->attributes());
        QTest::mouseClick(button(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        // Wait for the dialog to be gone first; only then does a living record prove that it
        // changed owner.
        QTRY_VERIFY(!dialog);
        QVERIFY(record);
        QCOMPARE(record->parent(), study.get());
        QCOMPARE(study->attributes(), record.data());
        // The study now owns the record, so destroying the study must destroy the record too.
        study.reset();
        QVERIFY(!record);
    }

    void colourCellsOfferTheSwatches()
    {
        // Swatch 2 gets the colour of the first default pen and the others become white, so the
        // test knows which entry must be selected. The cleanup function restores the user's
        // swatches.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, i == 2 ? QColor("#0094ff") : QColor(Qt::white));
        IndicatorParameterDialog dialog(QStringLiteral("MACD"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTableView *table = field<QTableView>(&dialog, "penTable");
        // The pen table is on the second tab, which has to be in front before a cell is edited.
        field<QTabWidget>(&dialog, "tabWidget")->setCurrentIndex(1);
        table->edit(dialog.penModel()->index(0, 1));
        // The view makes the editor as a child inside the table, so it can be found there without
        // knowing its name.
        auto *combo = table->findChild<SwatchComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->count(), QColorDialog::customCount());
        QCOMPARE(combo->currentIndex(), 2); // the pen's colour is swatch 2
        QCOMPARE(combo->color(), QColor("#0094ff"));
        combo->setCurrentIndex(5);
        QAbstractItemDelegate *delegate = table->itemDelegateForColumn(1);
        // These two signals are what a delegate sends when editing ends: the first makes the view
        // write the editor's colour, white from swatch 5, into the model, the second makes it
        // dismiss the editor.
        emit delegate->commitData(combo);
        emit delegate->closeEditor(combo);
        QCOMPARE(dialog.penModel()->pens().at(0).color(), QColor(Qt::white));
        // A closed editor is deleted later, and the event loop does not run here. Without this
        // step the search further down could find the old combo in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!table->findChild<SwatchComboBox *>());

        // A colour that is no swatch selects nothing.
        table->edit(dialog.penModel()->index(1, 1));
        auto *second = table->findChild<SwatchComboBox *>();
        QVERIFY(second);
        QCOMPARE(second->currentIndex(), -1);
        QVERIFY(!second->color().isValid());
    }
};

VANTOREL_TEST_CLASS(tst_ParameterDialog)
#include "tst_ParameterDialog.moc"
