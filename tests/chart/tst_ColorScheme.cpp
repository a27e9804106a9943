/*
 * Checks colour schemes as plain values built from an id: the colours, brushes and pens each role
 * yields, the fallback for ids outside the table, equality, and the list of names. A separate pair
 * of slots checks contrastColor, which picks black or white text for a box. No state is shared
 * between the slots, so they can run in any order; a slot with a matching _data slot runs once per
 * row.
 */
#include "common/TestMain.h"

#include "chart/ColorScheme.h"

#include <QTest>

class tst_ColorScheme : public QObject
{
    Q_OBJECT

private slots:
    void outOfRangeIdsTakeMonochrome_data()
    {
        QTest::addColumn<int>("id");
        // Id 0 is the Monochrome table itself, 9 is the first id past the nine schemes and -1 lies
        // below them. For row 0 the comparisons with ColorScheme(0) hold trivially, so the literal
        // colours carry that case.
        QTest::newRow("0") << 0;
        QTest::newRow("9") << 9;
        QTest::newRow("-1") << -1;
    }
    void outOfRangeIdsTakeMonochrome()
    {
        QFETCH(int, id);
        const ColorScheme s(id);
        // The fallback replaces the colours but keeps the id as it was given, so id 9 still
        // reports 9.
        QCOMPARE(s.id(), id);
        QCOMPARE(s.color(ColorScheme::CanvasBackground), QColor("#f2f2f2"));
        QCOMPARE(s.brush(ColorScheme::FallingBody).color(), QColor("#535353"));
        QCOMPARE(s.pen(ColorScheme::LineCurve).color(), QColor("#007acc"));
        QCOMPARE(s.pen(ColorScheme::LineCurve).widthF(), 3.0);
        QCOMPARE(s.colors(), ColorScheme(0).colors());
        QCOMPARE(s.pens(), ColorScheme(0).pens());
    }

    void workspaceBackgroundOnlyDarkDiffers()
    {
        // The range runs past both ends of the table, so the fallback ids are covered along with
        // the nine real ones.
        for (int id = -2; id <= 10; ++id)
            QCOMPARE(ColorScheme(id).color(ColorScheme::WorkspaceBackground), QColor(id == 1 ? "#262626" : "#595959"));
    }

    void missingRolesGiveDefaults()
    {
        const ColorScheme s(2);
        // Role numbers without an entry give default-constructed values and an invalid colour, not
        // the entry of a neighbouring role.
        QCOMPARE(s.pen(11), QPen());
        QCOMPARE(s.brush(6), QBrush());
        QVERIFY(!s.color(10).isValid());
    }

    void equality()
    {
        QVERIFY(ColorScheme(3) == ColorScheme(3));
        // Both sides carry the Monochrome colours, yet the differing ids make them unequal.
        QVERIFY(ColorScheme(0) != ColorScheme(9));
        QVERIFY(ColorScheme(1) != ColorScheme(2));
        QCOMPARE(ColorScheme().id(), -1);
        // Equal ids are not enough either: a default-constructed scheme reports -1 but differs
        // from one built with -1.
        QVERIFY(ColorScheme() != ColorScheme(-1));
    }

    void tableValues()
    {
        const ColorScheme dark(1), solarized(7), midnight(3);
        QCOMPARE(dark.brush(ColorScheme::RisingBody).color(), QColor("#00ff00"));
        QCOMPARE(dark.brush(ColorScheme::Highlight), dark.brush(ColorScheme::RisingBody));
        QCOMPARE(dark.pen(ColorScheme::GridMajor).style(), Qt::DashLine);
        QCOMPARE(midnight.pen(ColorScheme::GridMajor).style(), Qt::SolidLine);
        QCOMPARE(solarized.color(ColorScheme::CanvasBackground), QColor("#002b36"));
        QCOMPARE(solarized.brush(ColorScheme::FallingBody).color(), QColor("#268bd2"));
        QCOMPARE(solarized.brush(ColorScheme::DataTipBackground).color().alpha(), 200);
        QCOMPARE(ColorScheme(8).brush(ColorScheme::DataTipBackground).color(), QColor(0xee, 0xe8, 0xd5, 230));
        const QPen outline = ColorScheme(5).pen(ColorScheme::FallingOutline);
        QCOMPARE(outline.color(), QColor("#ff0000"));
        QCOMPARE(outline.capStyle(), Qt::SquareCap);
        QCOMPARE(outline.joinStyle(), Qt::BevelJoin);
        QCOMPARE(outline.widthF(), 1.0);
        QCOMPARE(ColorScheme(6).pen(ColorScheme::GridMinor).style(), Qt::DashLine);
        QCOMPARE(ColorScheme(4).color(ColorScheme::AreaFill), QColor(Qt::gray));
    }

    void names()
    {
        const QStringList n = colorSchemeNames();
        QCOMPARE(n.size(), 9);
        QCOMPARE(n.first(), QStringLiteral("Monochrome"));
        QCOMPARE(n.at(5), QStringLiteral("Red Black and White"));
        QCOMPARE(n.last(), QStringLiteral("Solarized Light"));
    }

    void contrast_data()
    {
        QTest::addColumn<QColor>("box");
        QTest::addColumn<QColor>("text");
        QTest::newRow("white") << QColor("#ffffff") << QColor(Qt::black);
        QTest::newRow("light gray 192") << QColor("#c0c0c0") << QColor(Qt::black);
        // Weighted brightness of pure green is 0.587*255 = 149.685, below the limit of 186, so the
        // text is white.
        QTest::newRow("green 149.685") << QColor("#00ff00") << QColor(Qt::white);
        QTest::newRow("gray 128") << QColor("#808080") << QColor(Qt::white);
        // 0.299*186 + 0.587*186 + 0.114*186 = 186 exactly: not greater.
        QTest::newRow("exactly 186") << QColor(186, 186, 186) << QColor(Qt::white);
        QTest::newRow("187") << QColor(187, 187, 187) << QColor(Qt::black);
    }
    void contrast()
    {
        QFETCH(QColor, box);
        QFETCH(QColor, text);
        QCOMPARE(contrastColor(box), text);
    }
};

VANTOREL_TEST_CLASS(tst_ColorScheme)
#include "tst_ColorScheme.moc"
