/*
 * Drives the text tool from a picked point to a text on the chart, and the editor that changes
 * such a text later. A test emits the picker's selected signal, creates the dialog with the chart
 * as parent, hands it the toolbar's options, and accepts it. The dialog then merges its text, font
 * and tool number into those options, from which the chart makes a PlotMarker or a floating
 * PlotTextLabel. The pick must come before the dialog is created, because each dialog keeps the
 * point that was current then. Dialogs delete themselves on closing, so the tests flush deferred
 * deletes before looking at what remains.
 */
#include "common/TestMain.h"

#include "ChartFixture.h"
#include "chart/PlotMarker.h"
#include "chart/PlotTextLabel.h"
#include "chart/QTAChartPlot.h"
#include "chart/RichTextRewrite.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/ChartDrawingsFile.h"
#include "chartwindow/ChartFile.h"
#include "chartwindow/TextToolDialog.h"
#include "chartwindow/TextToolEditDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <qwt_plot_canvas.h>

// The text tool's dialog: what it adds to the tool options and what it creates on the chart.
class tst_TextToolDialog : public QObject
{
    Q_OBJECT

    static QVariantMap toolOptions()
    {
        // The pen's colour becomes the text's colour on the chart. The "extra" entry means nothing
        // to the dialog and shows that unknown options pass through it.
        return {{QStringLiteral("pen"), QPen(Qt::darkGreen, 2)},
                {QStringLiteral("brush"), QBrush(Qt::yellow)},
                {QStringLiteral("drawingOptions"), 0},
                {QStringLiteral("extra"), 42}};
    }

private slots:
    void defaults()
    {
        TextToolDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Text Tool"));
        // The dialog here lives on the stack, which is fine only because it is never shown or
        // closed.
        QVERIFY(dialog.testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(dialog.findChild<QDoubleSpinBox *>()->value(), 18.0);
        QCOMPARE(dialog.font().pointSizeF(), 18.0);
        QVERIFY(dialog.options().isEmpty());
    }

    // Float Text alone picks the tool: 6 makes a marker tied to the chart's values, 7 a floating
    // label. No Background alone picks the brush style, so the four rows cover each pairing.
    void optionsMap_data()
    {
        QTest::addColumn<bool>("floatText");
        QTest::addColumn<bool>("noBackground");
        QTest::addColumn<int>("tool");
        QTest::addColumn<int>("brushStyle");
        QTest::newRow("marker, no background") << false << true << 6 << int(Qt::NoBrush);
        QTest::newRow("marker, toolbar fill") << false << false << 6 << int(Qt::SolidPattern);
        QTest::newRow("label, no background") << true << true << 7 << int(Qt::NoBrush);
        QTest::newRow("label, toolbar fill") << true << false << 7 << int(Qt::SolidPattern);
    }

    void optionsMap()
    {
        QFETCH(bool, floatText);
        QFETCH(bool, noBackground);
        QFETCH(int, tool);
        QFETCH(int, brushStyle);
        TextToolDialog dialog;
        dialog.setOptions(toolOptions());
        // The check boxes are found by their captions. Changing a caption in the dialog leaves
        // that box at its default here and makes rows fail.
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
            if (box->text() == QLatin1String("Float Text"))
                box->setChecked(floatText);
            else if (box->text() == QLatin1String("No Background"))
                box->setChecked(noBackground);
        }
        dialog.setText(QStringLiteral("two\nlines"));
        const QVariantMap options = dialog.drawingOptions();
        QCOMPARE(options.value(QStringLiteral("drawingTool")).toInt(), tool);
        QCOMPARE(int(options.value(QStringLiteral("brush")).value<QBrush>().style()), brushStyle);
        QCOMPARE(options.value(QStringLiteral("text")).toString(), QStringLiteral("two\nlines"));
        // Everything else the toolbar sent is passed on unchanged.
        QCOMPARE(options.value(QStringLiteral("pen")).value<QPen>(), QPen(Qt::darkGreen, 2));
        QCOMPARE(options.value(QStringLiteral("extra")).toInt(), 42);
        QCOMPARE(options.value(QStringLiteral("drawingOptions")).toInt(), 0);
    }

    void styleAndSizeShapeTheFont()
    {
        TextToolDialog dialog;
        // With an empty name this finds whichever combo box comes first, possibly the font family;
        // the loop below replaces it by the one with the styles.
        auto *style = dialog.findChild<QComboBox *>(QString());
        // The family box is a combo too: take the one holding the four styles.
        for (QComboBox *box : dialog.findChildren<QComboBox *>())
            if (box->count() == 4 && box->itemText(3) == QLatin1String("Bold Italic"))
                style = box;
        style->setCurrentIndex(3);
        dialog.findChild<QDoubleSpinBox *>()->setValue(12.5);
        // Index 3 is Bold Italic and sets both flags. Index 1, chosen further down, keeps italic
        // and must clear bold again, so a style replaces the former one instead of adding to it.
        QVERIFY(dialog.font().bold());
        QVERIFY(dialog.font().italic());
        QCOMPARE(dialog.font().pointSizeF(), 12.5);
        const QFont sent = dialog.drawingOptions().value(QStringLiteral("font")).value<QFont>();
        // The font sent to the chart has to equal the one the dialog shows, size and style
        // included.
        QCOMPARE(sent, dialog.font());
        style->setCurrentIndex(1);
        QVERIFY(!dialog.font().bold());
        QVERIFY(dialog.font().italic());
    }

    void okCreatesTheTextOnTheChart_data()
    {
        QTest::addColumn<bool>("floatText");
        QTest::newRow("marker") << false;
        QTest::newRow("floating label") << true;
    }

    void okCreatesTheTextOnTheChart()
    {
        QFETCH(bool, floatText);
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        // Stands in for the user's click, at bar 120 and price 1.1005. It has to come before the
        // dialog is constructed.
        emit ChartPaneToolSet::of(chart->pricePane())->picker()->selected({QPointF(120, 1.1005)});
        // Held by a QPointer, which turns null when the dialog deletes itself; a plain pointer
        // could not show that.
        QPointer<TextToolDialog> dialog = new TextToolDialog(chart.get());
        dialog->setOptions(toolOptions());
        dialog->setText(QStringLiteral("Breakout"));
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("Float Text"))
                box->setChecked(floatText);
        dialog->show();
        dialog->accept();
        // Deleting on close is only posted as an event. No event loop runs here, so the deferred
        // deletes have to be sent by hand, for all receivers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog); // closed and deleted
        const QList<QwtPlotItem *> items = chart->pricePane()->drawings();
        QCOMPARE(items.size(), 1);
        if (floatText) {
            auto *label = dynamic_cast<PlotTextLabel *>(items.first());
            QVERIFY(label);
        } else {
            auto *marker = dynamic_cast<PlotMarker *>(items.first());
            QVERIFY(marker);
            QCOMPARE(marker->label().text(), QStringLiteral("Breakout"));
            // The label takes the toolbar pen's colour, not the text tool's own default.
            QCOMPARE(marker->label().color(), QColor(Qt::darkGreen));
        }
    }

    // Text typed into the Text tool is laid out only as the rich-text rewrite writes it: rows
    // and cells without their table show as a table, and the text is kept as typed, to edit,
    // save and read again.
    void typedRichTextShowsAsRewritten_data()
    {
        QTest::addColumn<bool>("floatText");
        QTest::addColumn<QString>("text");
        // Table rows without a table around them, none of whose tags is closed.
        const QString rows = QStringLiteral("<tbody><tr><td>Breakout");
        const QString nested = QStringLiteral("<table><tr><td>").repeated(200) + QStringLiteral("deep");
        // Past the cells' cap the tags left are one line of text as wide as many screens, whose
        // middle, where a marker's label lies, is blank: the marker gets tables as deep as fit.
        const QString nestedWithinCells = QStringLiteral("<table><tr><td>").repeated(100) + QStringLiteral("deep");
        QTest::newRow("marker, rows without a table") << false << rows;
        QTest::newRow("floating label, rows without a table") << true << rows;
        QTest::newRow("marker, tables 100 deep") << false << nestedWithinCells;
        QTest::newRow("floating label, tables 200 deep") << true << nested;
    }
    void typedRichTextShowsAsRewritten()
    {
        QFETCH(bool, floatText);
        QFETCH(QString, text);
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        QTAChartPlot *pane = chart->pricePane();
        // Size and layout are settled before the first picture is taken. The second picture is
        // compared with it pixel by pixel, so both need the same dimensions.
        pane->resize(600, 400);
        pane->replot();
        const QImage before = pane->canvas()->grab().toImage();
        emit ChartPaneToolSet::of(pane)->picker()->selected({QPointF(120, 1.1005)});
        auto *dialog = new TextToolDialog(chart.get());
        dialog->setOptions(toolOptions());
        dialog->setText(text);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
            if (box->text() == QLatin1String("Float Text"))
                box->setChecked(floatText);
        dialog->show();
        dialog->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(pane->drawings().size(), 1);
        QwtPlotItem *item = pane->drawings().first();
        // As the rewrite wrote it, and what its caps cut said after it.
        const QString shown = RichTextRewrite::withNotice(text);
        if (floatText) {
            auto *label = dynamic_cast<PlotTextLabel *>(item);
            QVERIFY(label);
            // Two texts are kept side by side: the rewritten one for painting and the typed one
            // for editing and saving. A marker does the same with label() and labelText().
            QCOMPARE(label->text().text(), shown);
            QCOMPARE(label->sourceText(), text);
        } else {
            auto *marker = dynamic_cast<PlotMarker *>(item);
            QVERIFY(marker);
            QCOMPARE(marker->label().text(), shown);
            QCOMPARE(marker->labelText(), text);
        }
        // The picture: the text paints (a floating label moved onto the canvas first).
        if (floatText)
            static_cast<PlotTextLabel *>(item)->setPosition(QPointF(20, 20));
        pane->replot();
        const QImage after = pane->canvas()->grab().toImage();
        // Counts the pixels that differ between the two pictures. More than 20 are asked for, so a
        // text that was stored properly but painted as blank still fails.
        int changed = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                changed += after.pixel(x, y) != before.pixel(x, y);
        QVERIFY(changed > 20);

        // Saved as typed, and read again as it was shown.
        QTemporaryDir dir;
        // The file name is built from the given prefix, the symbol without its slash, and the
        // interval: 001eurusd-m5.chart.
        QVERIFY(ChartFile::writeToWorkspace(chart.get(), dir.path(), QStringLiteral("001")));
        QSettings saved(dir.filePath(QStringLiteral("001eurusd-m5.chart")), QSettings::IniFormat);
        // The typed text is what gets stored, under "text" for a label and "labelText" for a
        // marker. Storing the rewritten one would hand the user changed markup at the next edit.
        QCOMPARE(saved.value(floatText ? QStringLiteral("drawings/000/text") : QStringLiteral("drawings/000/labelText"))
                     .toString(),
                 text);
        // Read into a second, empty chart, so the single drawing found there can only come from
        // the file. Reading has to rewrite the typed text again to show the same as before.
        std::unique_ptr<QTAChartChart> copy = f.makeChart();
        ChartDrawingsFile::readDrawings(saved, copy->pricePane());
        QCOMPARE(copy->pricePane()->drawings().size(), 1);
        QwtPlotItem *read = copy->pricePane()->drawings().first();
        if (floatText)
            QCOMPARE(static_cast<PlotTextLabel *>(read)->text().text(), shown);
        else
            QCOMPARE(static_cast<PlotMarker *>(read)->label().text(), shown);

        // Edited, the marker's text comes back as typed and goes out rewritten.
        if (!floatText) {
            auto *marker = static_cast<PlotMarker *>(item);
            QVERIFY(TextToolEditDialog::editItem(marker, chart.get()));
            // editItem() opens its dialog as a child of the chart, which is how it is found here.
            auto *editor = chart->findChild<TextToolEditDialog *>();
            QVERIFY(editor);
            QCOMPARE(editor->text(), text);
            editor->setText(QStringLiteral("<tr>again"));
            editor->accept();
            QCOMPARE(marker->labelText(), QStringLiteral("<tr>again"));
            // The lone row gets a table around it. Text directly inside a row belongs to no cell,
            // so it ends up behind the table.
            QCOMPARE(marker->label().text(), QStringLiteral("<table><tr></tr></table>again"));
            QCOMPARE(marker->label().color(), QColor(Qt::darkGreen));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A second pick while the first dialog is open must not move the first text.
    void twoPicksGiveTwoTextsAtTheirOwnPoints()
    {
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        PlotPicker *picker = ChartPaneToolSet::of(chart->pricePane())->picker();
        QVariantMap options = toolOptions();
        emit picker->selected({QPointF(110, 1.1002)});
        QPointer<TextToolDialog> first = new TextToolDialog(chart.get());
        first->setOptions(options);
        first->setText(QStringLiteral("first"));
        first->show();
        emit picker->selected({QPointF(130, 1.1008)});
        QPointer<TextToolDialog> second = new TextToolDialog(chart.get());
        second->setOptions(options);
        second->setText(QStringLiteral("second"));
        second->show();
        // Accepted in the other order: each keeps its own point all the same.
        second->accept();
        first->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Keyed by the text, so each point can be matched to its dialog whatever the order of
        // creation. A lost text would show as a size below 2.
        QMap<QString, QPointF> at;
        for (QwtPlotItem *item : chart->pricePane()->drawings())
            if (auto *marker = dynamic_cast<PlotMarker *>(item))
                at.insert(marker->label().text(), marker->value());
        QCOMPARE(at.size(), 2);
        QCOMPARE(at.value(QStringLiteral("first")), QPointF(110, 1.1002));
        QCOMPARE(at.value(QStringLiteral("second")), QPointF(130, 1.1008));
    }

    void cancelAndOrphanCreateNothing()
    {
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        emit ChartPaneToolSet::of(chart->pricePane())->picker()->selected({QPointF(120, 1.1005)});
        auto *dialog = new TextToolDialog(chart.get());
        dialog->setOptions(toolOptions());
        dialog->show();
        // Cancelling must leave the pane empty although a point was picked and options were set.
        dialog->reject();
        QVERIFY(chart->pricePane()->drawings().isEmpty());

        // Without a chart as parent Ok only closes.
        QWidget other;
        // The parent is a plain widget, so there is no chart to draw on. Ok must still close and
        // delete the dialog.
        QPointer<TextToolDialog> orphan = new TextToolDialog(&other);
        orphan->setOptions(toolOptions());
        orphan->show();
        orphan->accept();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!orphan);
    }

    void editingAMarkerKeepsItsColours()
    {
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        emit ChartPaneToolSet::of(chart->pricePane())->picker()->selected({QPointF(120, 1.1005)});
        QVariantMap options = toolOptions();
        QFont font(QStringLiteral("Sans"));
        font.setBold(true);
        font.setPointSizeF(14);
        options.insert(QStringLiteral("font"), font);
        options.insert(QStringLiteral("text"), QStringLiteral("old"));
        options.insert(QStringLiteral("drawingTool"), 6);
        // Created directly from an options map, without the dialog, so the marker's font and
        // colours are known before the editor opens.
        auto *marker = dynamic_cast<PlotMarker *>(chart->createDrawing(options));
        QVERIFY(marker);
        // Kept for comparison: the editor changes text and font only, and the background must come
        // through the edit untouched.
        const QBrush background = marker->label().backgroundBrush();

        QVERIFY(TextToolEditDialog::editItem(marker, chart.get()));
        auto *dialog = chart->findChild<TextToolEditDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->text(), QStringLiteral("old"));
        QVERIFY(dialog->font().bold());
        QVERIFY(!dialog->font().italic());
        QCOMPARE(dialog->font().pointSizeF(), 14.0);
        for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
            // Both boxes are locked while editing, because the kind of item and its fill are fixed
            // once it exists. No Background still shows the marker's present state.
            QVERIFY(!box->isEnabled());
            if (box->text() == QLatin1String("No Background"))
                QCOMPARE(box->isChecked(), background.style() == Qt::NoBrush);
        }
        dialog->setText(QStringLiteral("new"));
        dialog->accept();
        QCOMPARE(marker->label().text(), QStringLiteral("new"));
        QCOMPARE(marker->label().color(), QColor(Qt::darkGreen));
        QCOMPARE(marker->label().backgroundBrush(), background);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void removingTheMarkerClosesItsEditor()
    {
        ChartFixture f;
        std::unique_ptr<QTAChartChart> chart = f.makeChart();
        emit ChartPaneToolSet::of(chart->pricePane())->picker()->selected({QPointF(120, 1.1005)});
        QVariantMap options = toolOptions();
        options.insert(QStringLiteral("text"), QStringLiteral("gone soon"));
        options.insert(QStringLiteral("drawingTool"), 6);
        QwtPlotItem *marker = chart->createDrawing(options);
        QVERIFY(marker);
        // The editor stays open while the marker is removed beneath it.
        QVERIFY(TextToolEditDialog::editItem(marker, chart.get()));
        QPointer<TextToolEditDialog> dialog = chart->findChild<TextToolEditDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // Removing the drawing has to close the editor too; a later Ok would otherwise write to a
        // marker that is gone.
        chart->pricePane()->removeDrawing(marker);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialog);
        // Items that are no text marker are not edited here.
        QVERIFY(!TextToolEditDialog::editItem(nullptr, chart.get()));
    }
};

VANTOREL_TEST_CLASS(tst_TextToolDialog)
#include "tst_TextToolDialog.moc"
