/*
 * Tests the log view widget and the dialog that shows a single log record, both fed from a log
 * item model filled with predictable rows. The widget follows appended rows, copies or clears
 * them, and opens dialogs for them, while the model stays outside the widget and may be shared or
 * deleted. Several slots are invoked by name through the meta-object. The context menu tests queue
 * a timer before opening the menu, since the call that opens it returns only after the menu has
 * closed.
 */
#include "common/TestMain.h"

#include "app/LogItemDialog.h"
#include "app/LogViewWidget.h"
#include "log/LogItemModel.h"

#include <QApplication>
#include <QClipboard>
#include <QDataWidgetMapper>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

using yarlow::LogItemDialog;
using yarlow::LogItemModel;
using yarlow::LogViewWidget;

namespace {

// Numbering starts at first, so a later call can continue an earlier one. Row 3 gets 2, 08:00:03,
// "R3" and "message 3"; row 4 gets 0, 08:00:04, an empty string and "message 4".
void fill(LogItemModel &model, int count, int first = 0)
{
    const QDateTime base(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    for (int i = first; i < first + count; ++i)
        model.appendRow(i % 3 == 0 ? 2 : 0, base.addSecs(i), i % 2 ? QStringLiteral("R%1").arg(i) : QString(),
                        QStringLiteral("message %1").arg(i));
}

// Both ends are included, so 1 and 3 select three rows. The view needs a model before this is
// called, because the indexes and the selection model come from it.
void selectRows(LogViewWidget &widget, int first, int last)
{
    QTableView *view = widget.view();
    // The Select flag adds to what is already selected, so the old selection has to go first.
    view->clearSelection();
    const QItemSelection selection(view->model()->index(first, 0),
                                   view->model()->index(last, view->model()->columnCount() - 1));
    view->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The search covers all descendants, so it finds dialogs as long as they are parented to the
// widget or something below it.
QList<LogItemDialog *> dialogsOf(QWidget &widget)
{
    return widget.findChildren<LogItemDialog *>();
}

// Runs the context menu, reads its entries while it is open, then closes it.
QList<QAction *> contextMenuEntries(LogViewWidget &widget, QStringList *texts, QList<bool> *enabled)
{
    QList<QAction *> none;
    // Must be queued before the menu opens: the slot blocks in the menu's own event loop, and this
    // timer fires inside that loop. The results are therefore complete when the slot returns.
    QTimer::singleShot(0, &widget, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // With no popup the lists stay empty, and the caller's comparison of the entries fails.
        if (!menu)
            return;
        for (QAction *a : menu->actions()) {
            texts->append(a->isSeparator() ? QStringLiteral("-") : a->text());
            enabled->append(a->isEnabled());
        }
        // Ends the menu's event loop without choosing an entry; otherwise the slot would not
        // return.
        menu->close();
    });
    // The call by name returns false when no slot with this signature exists, which the compiler
    // cannot detect.
    if (!QMetaObject::invokeMethod(&widget, "showItemViewContextMenu", Q_ARG(QPoint, QPoint(5, 5))))
        qWarning("LogViewWidget has no showItemViewContextMenu(QPoint) slot");
    return none;
}

} // namespace

class tst_LogViewWidget : public QObject
{
    Q_OBJECT

private slots:
    void viewSettings()
    {
        LogViewWidget widget;
        QTableView *view = widget.view();
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(view->alternatingRowColors());
        QVERIFY(view->horizontalHeader()->isHidden());
        QVERIFY(view->verticalHeader()->isHidden());
        QVERIFY(view->horizontalHeader()->stretchLastSection());
        QCOMPARE(view->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ContiguousSelection);
        QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
        // A new widget has no model, yet auto scroll is already on.
        QVERIFY(!widget.model());
        QVERIFY(widget.autoScroll());
    }

    void modelIsGuarded()
    {
        LogViewWidget widget;
        auto *model = new LogItemModel;
        widget.setModel(model);
        QCOMPARE(widget.model(), model);
        // The widget does not own its model and must notice its deletion: model() turns null
        // instead of dangling. The calls that follow have to return quietly without a model.
        delete model;
        QVERIFY(!widget.model());
        widget.setModel(nullptr);
        QVERIFY(QMetaObject::invokeMethod(&widget, "clearLog"));
        widget.copySelectedItems();
    }

    void followsNewRecords()
    {
        LogItemModel model;
        fill(model, 10);
        LogViewWidget widget;
        widget.setModel(&model);
        // Kept low so that the 60 rows cannot fit and the scroll bar gets a range.
        widget.resize(300, 120);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QScrollBar *bar = widget.view()->verticalScrollBar();
        fill(model, 50, 10);
        // Lets pending layout and scrolling finish before the bar is read.
        QCoreApplication::processEvents();
        // Without a range the next comparison would be 0 against 0 and prove nothing.
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());

        widget.setAutoScroll(false);
        // Starts from the top, so any scrolling caused by the new rows shows up as a value other
        // than 0.
        bar->setValue(0);
        fill(model, 20, 60);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
        QVERIFY(bar->maximum() > 0);
    }

    void replacingModelDropsOldConnection()
    {
        LogItemModel first;
        LogItemModel second;
        LogViewWidget widget;
        widget.setModel(&first);
        widget.setModel(&second);
        widget.resize(300, 120);
        widget.show();
        fill(second, 40);
        QCoreApplication::processEvents();
        QScrollBar *bar = widget.view()->verticalScrollBar();
        bar->setValue(0);
        // Rows go into the replaced model while the view shows the other one at the top. A
        // connection left over from the first setModel() would scroll the view to its end.
        fill(first, 40);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), 0);
    }

    void copySelectedRows()
    {
        LogItemModel model;
        fill(model, 6);
        LogViewWidget widget;
        widget.setModel(&model);
        // A known text shows that copying with nothing selected leaves the clipboard alone rather
        // than emptying it.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        widget.copySelectedItems();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));

        selectRows(widget, 1, 3);
        widget.copySelectedItems();
        // The expected text comes from the model's LineRole, one line per row, joined without a
        // trailing newline. The last check ties that role to a literal, so an empty role cannot
        // pass.
        const QStringList expected{model.data(model.index(1, 0), LogItemModel::LineRole).toString(),
                                   model.data(model.index(2, 0), LogItemModel::LineRole).toString(),
                                   model.data(model.index(3, 0), LogItemModel::LineRole).toString()};
        QCOMPARE(QApplication::clipboard()->text(), expected.join(QLatin1Char('\n')));
        QVERIFY(!QApplication::clipboard()->text().endsWith(QLatin1Char('\n')));
        QVERIFY(QApplication::clipboard()->text().contains(QStringLiteral("R1 message 1")));
    }

    void clearLogEmptiesEveryView()
    {
        LogItemModel model;
        fill(model, 5);
        LogViewWidget one;
        LogViewWidget two;
        one.setModel(&model);
        two.setModel(&model);
        // Clearing acts on the model and not on one view, so the second widget loses its rows too.
        QVERIFY(QMetaObject::invokeMethod(&one, "clearLog"));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(two.view()->model()->rowCount(), 0);
    }

    void contextMenuEntries_data()
    {
        // Qt Test runs this function first and then runs contextMenuEntries() once per row.
        QTest::addColumn<bool>("selected");
        QTest::newRow("nothing selected") << false;
        QTest::newRow("rows selected") << true;
    }

    void contextMenuEntries()
    {
        QFETCH(bool, selected);
        LogItemModel model;
        fill(model, 4);
        LogViewWidget widget;
        widget.setModel(&model);
        widget.show();
        if (selected)
            selectRows(widget, 0, 1);
        QStringList texts;
        // The call below needs the leading :: because the test slot of the same name hides the
        // helper.
        QList<bool> enabled;
        ::contextMenuEntries(widget, &texts, &enabled);
        QCOMPARE(texts, (QStringList{"Properties", "&Copy", "Select All", "Clear Log", "-", "Auto Scroll"}));
        // Properties and Copy follow the selection, while Select All and Clear Log are enabled in
        // both cases.
        QCOMPARE(enabled.at(0), selected);
        QCOMPARE(enabled.at(1), selected);
        QVERIFY(enabled.at(2));
        QVERIFY(enabled.at(3));
        QCOMPARE(model.rowCount(), 4);
    }

    void contextMenuTogglesAutoScrollAndClears()
    {
        LogItemModel model;
        fill(model, 4);
        LogViewWidget widget;
        widget.setModel(&model);
        widget.show();
        // Opens the menu and triggers the entry with the given text. Capturing by reference works
        // because the slot returns only after the queued function has closed the menu.
        auto choose = [&](const QString &text) {
            QTimer::singleShot(0, &widget, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                // A failed check in here leaves only this inner function, but the failure is still
                // recorded for the test.
                QVERIFY(menu);
                for (QAction *a : menu->actions())
                    if (a->text() == text) {
                        // Read before the trigger, so the check mark must show the state prior to
                        // the change. Entries other than Auto Scroll must be unchecked.
                        QCOMPARE(a->isChecked(), widget.autoScroll() && text == QLatin1String("Auto Scroll"));
                        menu->close();
                        a->trigger();
                        return;
                    }
                QFAIL("entry not found");
            });
            QVERIFY(QMetaObject::invokeMethod(&widget, "showItemViewContextMenu", Q_ARG(QPoint, QPoint(5, 5))));
        };
        // Chosen twice to cover both directions: on to off, then back to on.
        choose(QStringLiteral("Auto Scroll"));
        QVERIFY(!widget.autoScroll());
        choose(QStringLiteral("Auto Scroll"));
        QVERIFY(widget.autoScroll());
        choose(QStringLiteral("Select All"));
        QCOMPARE(widget.view()->selectionModel()->selectedRows().size(), 4);
        choose(QStringLiteral("Clear Log"));
        QCOMPARE(model.rowCount(), 0);
    }

    void doubleClickOpensOneDialog()
    {
        LogItemModel model;
        fill(model, 4);
        LogViewWidget widget;
        widget.setModel(&model);
        widget.resize(400, 200);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QTableView *view = widget.view();
        // The rectangle is in viewport coordinates and needs a laid-out view, hence the wait
        // above. The mouse events go to the viewport for the same reason.
        const QRect cell = view->visualRect(model.index(1, 1));
        // A double-click follows the press of its first click.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QList<LogItemDialog *> dialogs = dialogsOf(widget);
        // The whole click sequence must open a single dialog, not one for each press.
        QCOMPARE(dialogs.size(), 1);
        LogItemDialog *dialog = dialogs.first();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        auto *line = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *text = dialog->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
        QVERIFY(line && text);
        // The line edit shows column 0 of the record and the text box shows column 1.
        QCOMPARE(line->text(), model.data(model.index(1, 0)).toString());
        QCOMPARE(text->toPlainText(), QStringLiteral("R1 message 1"));

        // Read-only, and the model never changes through the dialog.
        QVERIFY(line->isReadOnly());
        QVERIFY(text->isReadOnly());
        QTest::keyClicks(line, QStringLiteral("xyz"));
        QTest::keyClicks(text, QStringLiteral("xyz"));
        QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("R1 message 1"));

        // It keeps its record while the log moves on.
        fill(model, 3, 4);
        QCOMPARE(text->toPlainText(), QStringLiteral("R1 message 1"));

        // Closing deletes the dialog later through the event loop, so the guard is polled until it
        // turns null.
        QPointer<LogItemDialog> guard = dialog;
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Close)
            ->click();
        QTRY_VERIFY(!guard);
    }

    void propertiesOpensOnePerSelectedRow()
    {
        LogItemModel model;
        fill(model, 8);
        LogViewWidget widget;
        widget.setModel(&model);
        selectRows(widget, 2, 6);
        QVERIFY(QMetaObject::invokeMethod(&widget, "showPropertiesForSelectedItems"));
        // Rows 2 to 6 inclusive give 6 - 2 + 1 = 5 dialogs. The invalid index below must add none,
        // so the count stays at 5.
        QCOMPARE(dialogsOf(widget).size(), 5);
        QVERIFY(QMetaObject::invokeMethod(&widget, "showProperties", Q_ARG(QModelIndex, QModelIndex())));
        QCOMPARE(dialogsOf(widget).size(), 5);
    }

    void dialogForm()
    {
        LogItemDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("yarlow__LogItemDialog"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Log Entry"));
        // The tests find these children by object name, so renaming one in the form breaks the
        // lookups; the message names the missing one.
        for (const char *name : {"verticalLayout_2", "formLayout", "label", "lineEdit", "verticalLayout",
                                 "plainTextEdit", "buttonBox"})
            QVERIFY2(dialog.findChild<QObject *>(QString::fromLatin1(name)), name);
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->text(), QStringLiteral("Logged:"));
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("label"))->buddy(),
                 dialog.findChild<QWidget *>(QStringLiteral("lineEdit")));
        QCOMPARE(dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->standardButtons(),
                 QDialogButtonBox::Close);
        // With manual submit the mapper writes nothing back to the model unless submit() is
        // called.
        QCOMPARE(dialog.findChild<QDataWidgetMapper *>()->submitPolicy(), QDataWidgetMapper::ManualSubmit);
    }
};

VANTOREL_TEST_CLASS(tst_LogViewWidget)
#include "tst_LogViewWidget.moc"
