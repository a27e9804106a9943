/*
 * Checks the table model that holds a named pen for each output line of a study, the default
 * swatches it colours new pens from, the combo box that offers the colour dialog's custom colours,
 * and the attribute record with its parameter lookup. A slot builds its own model, widget or
 * record, so the slots can run in any order. The custom colours of QColorDialog belong to the
 * whole process, so the slot that changes them puts them back. A slot whose name ends in _data
 * fills the table of rows, and Qt Test runs the slot of the same name once for each row.
 */
#include "common/TestMain.h"

#include "studies/DefaultSwatches.h"
#include "studies/IndicatorAttributes.h"
#include "studies/SwatchComboBox.h"
#include "studies/TAPenModel.h"

#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

class tst_PenModel : public QObject
{
    Q_OBJECT

private slots:
    void defaultSwatchesInOrder()
    {
        const QStringList swatches = defaultSwatches();
        // The row test below counts on this number: rows 0 to 14 take a swatch and row 15 is the
        // first one past the end.
        QCOMPARE(swatches.size(), 15);
        QCOMPARE(swatches.first(), QStringLiteral("#0094FF"));
        QCOMPARE(swatches.at(7), QStringLiteral("#7E0021"));
        QCOMPARE(swatches.last(), QStringLiteral("#0084D1"));
        // QColor turns a text it cannot read into an invalid colour without any error, so a
        // mistyped entry has to be looked for like this.
        for (const QString &name : swatches)
            QVERIFY(QColor(name).isValid());
    }

    void rowsTakeTheSwatchesThenNamedColours()
    {
        TAPenModel model;
        // The spy records what is emitted after it is connected, so it has to exist before the
        // first addPen().
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        // Two rows more than there are swatches, so that both sources of colour are reached.
        for (int i = 0; i < 17; ++i)
            model.addPen(QStringLiteral("line %1").arg(i));
        QCOMPARE(inserted.count(), 17);
        // Argument 1 of rowsInserted is the first new row. The 17th pen reports row 16, so pens
        // are appended at the end.
        QCOMPARE(inserted.last().at(1).toInt(), 16);
        const QList<QPen> pens = model.pens();
        for (int i = 0; i < 15; ++i)
            QCOMPARE(pens.at(i).color(), QColor(defaultSwatches().at(i)));
        // Past the swatches the row number itself indexes the named colours. Row 15 takes name 15;
        // the count does not start again at name 0.
        QCOMPARE(pens.at(15).color(), QColor(QColor::colorNames().at(15)));
        QCOMPARE(pens.at(16).color(), QColor(QColor::colorNames().at(16)));
        for (const QPen &pen : pens) {
            QCOMPARE(pen.width(), 2);
            QCOMPARE(pen.style(), Qt::SolidLine);
            QCOMPARE(pen.capStyle(), Qt::SquareCap);
            QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
            QCOMPARE(pen.brush().style(), Qt::SolidPattern);
        }
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Width 7 moves row 0 away from its default, so finding 2 again after loadDefaults() shows
        // that the pen was really set back.
        model.setData(model.index(0, 2), 7);
        model.loadDefaults();
        // The defaults arrive as a single model reset. Views drop their indexes and selection on a
        // reset, so persistent indexes do not outlive loadDefaults().
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.pens().at(0).width(), 2);
        // Here addPen() and loadDefaults() differ: row 15 got a named colour when it was added and
        // is red once the defaults are loaded. The names of the rows survive, as the next check
        // shows.
        QCOMPARE(model.pens().at(15).color(), QColor(Qt::red));
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("line 3"));
    }

    void setDataRules_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        // The last two columns give the pen after the attempt. A refused value has to leave the
        // first swatch and width 2 in place.
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("width");
        const QColor first("#0094FF");
        QTest::newRow("svg name") << 1 << QVariant(QStringLiteral("greenyellow")) << true << QColor("greenyellow") << 2;
        // Fully transparent black is a valid QColor, so validity decides here and not whether the
        // colour can be seen.
        QTest::newRow("transparent") << 1 << QVariant(QStringLiteral("transparent")) << true << QColor(0, 0, 0, 0) << 2;
        QTest::newRow("#RGB") << 1 << QVariant(QStringLiteral("#f00")) << true << QColor(Qt::red) << 2;
        QTest::newRow("a QColor") << 1 << QVariant(QColor(1, 2, 3)) << true << QColor(1, 2, 3) << 2;
        QTest::newRow("empty text") << 1 << QVariant(QString()) << false << first << 2;
        QTest::newRow("no colour") << 1 << QVariant(QStringLiteral("not a colour")) << false << first << 2;
        QTest::newRow("invalid QColor") << 1 << QVariant(QColor()) << false << first << 2;
        QTest::newRow("width") << 2 << QVariant(3) << true << first << 3;
        QTest::newRow("width as text") << 2 << QVariant(QStringLiteral("5")) << true << first << 5;
        // Text that is no number converts to 0. Zero is not negative, so it is taken as the width,
        // while -4 below is refused and the width stays 2.
        QTest::newRow("width not a number") << 2 << QVariant(QStringLiteral("wide")) << true << first << 0;
        QTest::newRow("negative width") << 2 << QVariant(-4) << false << first << 2;
        QTest::newRow("name column") << 0 << QVariant(QStringLiteral("x")) << false << first << 2;
    }

    void setDataRules()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QColor, color);
        QFETCH(int, width);
        TAPenModel model;
        model.addPen(QStringLiteral("outReal"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QCOMPARE(model.setData(model.index(0, column), value), accepted);
        // An accepted value is announced exactly once and a refused one not at all, so a refused
        // edit makes no view repaint.
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        QCOMPARE(model.pens().first().color(), color);
        QCOMPARE(model.pens().first().width(), width);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("outReal"));
        // The text "red" is a good colour for this column, so the refusal can come only from the
        // role: setData() does not take the display role.
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("red"), Qt::DisplayRole));
    }

    // An output name may be a script's: its tool tip is plain text as written, or rich text as
    // the rich-text rewrite wrote it; the name shown in the cell stays as written.
    void nameToolTipsAreRewritten()
    {
        TAPenModel model;
        // The name opens three tags and closes none. In the tool tip the cell and the row are
        // closed, the tbody is gone and a table and a qt element stand around the rest.
        const QString rows = QStringLiteral("<tbody><tr><td>Upper");
        // The lone "<" starts no tag, so this name counts as plain text and comes back unchanged.
        model.addPen(QStringLiteral("Upper 1 < 2"));
        model.addPen(rows);
        QCOMPARE(model.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Upper 1 < 2"));
        QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("<qt><table><tr><td>Upper</td></tr></table></qt>"));
        QCOMPARE(model.index(1, 0).data(Qt::DisplayRole).toString(), rows);
    }

    void columnsRolesAndFlags()
    {
        TAPenModel model;
        model.addPen(QStringLiteral("outMACD"));
        model.addPen(QStringLiteral("outMACDSignal"));
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 3);
        // The table is flat. A view or proxy that asks for the children of a cell must get 0, or
        // it would treat the rows as nested.
        QCOMPARE(model.rowCount(model.index(0, 0)), 0);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QVERIFY(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
        QCOMPARE(model.index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("outMACDSignal"));
        QCOMPARE(model.index(0, 1).data().value<QColor>(), QColor("#0094FF"));
        QCOMPARE(model.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor("#0094FF"));
        QVERIFY(model.index(0, 1).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Colour in one of")));
        QCOMPARE(model.index(0, 2).data().toInt(), 2);
        QCOMPARE(model.index(0, 2).data(Qt::ToolTipRole).toString(), QStringLiteral("Stroke width in pixels"));
        // An invalid variant leaves the choice to the view, so the width cell keeps the normal
        // background and just the colour cell is painted.
        QVERIFY(!model.index(0, 2).data(Qt::BackgroundRole).isValid());
        QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Colour"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Width"));
        // QAbstractItemModel on its own answers a section number here, so the invalid variant
        // means that the model deliberately gives its rows no label.
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
    }

    void colourCellTextContrasts_data()
    {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // The rows cover both ends of the brightness range and one strong colour on either side of
        // the middle.
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
        QTest::newRow("yellow") << QColor("#FFD320") << QColor(Qt::black);
        QTest::newRow("dark blue") << QColor("#004586") << QColor(Qt::white);
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    }

    void colourCellTextContrasts()
    {
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        TAPenModel model;
        model.addPen(QStringLiteral("outReal"));
        // The pen starts with the first swatch, so the text colour checked next has to follow the
        // colour set here and not the one from addPen().
        QVERIFY(model.setData(model.index(0, 1), background));
        QCOMPARE(model.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), text);
    }

    void swatchComboFollowsTheCustomColours()
    {
        QVector<QColor> saved;
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            saved << QColorDialog::customColor(i);
        // Slot i gets hue i * 20, which makes the swatches distinct. The trip through rgb()
        // matters because QColor's == also compares the colour model: an HSV colour never equals
        // its RGB twin.
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor(QColor::fromHsv(i * 20, 200, 200).rgb()));
        SwatchComboBox combo;
        // A later change of the swatches does not reach an open combo.
        QColorDialog::setCustomColor(0, Qt::black);
        // The old colours go back before the first check, because a failing QCOMPARE returns from
        // the slot at once and would leave the changed ones to later tests.
        for (int i = 0; i < saved.size(); ++i)
            QColorDialog::setCustomColor(i, saved.at(i));

        QCOMPARE(combo.count(), QColorDialog::customCount());
        // Hue 40 is 2 * 20, so this is the colour of slot 2.
        const QColor third = QColor(QColor::fromHsv(40, 200, 200).rgb());
        QCOMPARE(combo.itemText(2), third.name());
        QCOMPARE(combo.itemData(0, Qt::DecorationRole).value<QColor>(), QColor(QColor::fromHsv(0, 200, 200).rgb()));
        // The same colour in another colour model is the same swatch.
        combo.setColor(QColor::fromHsv(0, 200, 200));
        QCOMPARE(combo.currentIndex(), 0);
        QCOMPARE(combo.focusPolicy(), Qt::WheelFocus);
        combo.setColor(third);
        QCOMPARE(combo.currentIndex(), 2);
        QCOMPARE(combo.color(), third);
        combo.setColor(QColor(1, 2, 3));
        // A colour that is not among the swatches clears the selection instead of being added.
        // color() is then invalid, so a caller has to test isValid() before storing it.
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(!combo.color().isValid());
        // Qt's item delegates read and write an editor through its user property, so the combo
        // works as a cell editor only while that property is the colour and not QComboBox's own
        // text.
        QCOMPARE(combo.metaObject()->userProperty().name(), "color");
    }

    void attributesRecordDefaultsAndLookups()
    {
        hvta::IndicatorAttributes fresh;
        QVERIFY(fresh.levels().isEmpty());
        QVERIFY(fresh.displayDigits().isEmpty());
        QVERIFY(fresh.yMax().isEmpty());
        QVERIFY(fresh.yMin().isEmpty());
        QVERIFY(fresh.parameters().isEmpty());
        QVERIFY(fresh.pens().isEmpty());
        QCOMPARE(fresh.priceSource(), 0);
        QCOMPARE(fresh.barsOffset(), 0);
        QVERIFY(!fresh.parent());

        // With a name given twice the first entry wins: 10 is found and 20 is never reached.
        const hvta::IndicatorParameters twice{{QStringLiteral("1"), 10}, {QStringLiteral("1"), 20}};
        QCOMPARE(hvta::parameterValue(twice, QStringLiteral("1")).toInt(), 10);
        const hvta::IndicatorParameters two{{QStringLiteral("0"), 1}, {QStringLiteral("1"), 2}};
        // A missing name gives a null variant, which a caller can tell from a stored 0 by
        // isNull(); toInt() would give 0 for both. The match is case-sensitive, and an empty list
        // is allowed.
        QVERIFY(hvta::parameterValue(two, QStringLiteral("2")).isNull());
        QVERIFY(hvta::parameterValue({{QStringLiteral("A"), 5}}, QStringLiteral("a")).isNull());
        QVERIFY(hvta::parameterValue({}, QStringLiteral("0")).isNull());
    }
};

VANTOREL_TEST_CLASS(tst_PenModel)
#include "tst_PenModel.moc"
