/*
 * Checks MdiStyle, a widget style for MDI child windows, by querying its metrics, hints and
 * sub-control rectangles and by rendering title bars into off-screen images whose pixels are then
 * read back. One style object is created before the first test and shared by all of them, so tests
 * pass state in through style options and throwaway sub-windows, not by changing the style. Slots
 * whose names end in _data supply rows, and Qt Test runs the matching slot once per row.
 */
#include "common/TestMain.h"

#include "app/MdiStyle.h"

#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QTest>

// Kept outside the anonymous namespace because Q_INIT_RESOURCE declares an external function and
// cannot be used inside a namespace.
static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

namespace {

// The rect starts at the origin, so option coordinates are also pixel coordinates in the rendered
// image. Both button hints are always set here, whatever flags the sub-window has.
QStyleOptionTitleBar titleBarOption(int width, bool active = true, bool maximised = false)
{
    QStyleOptionTitleBar option;
    option.rect = QRect(0, 0, width, 20);
    option.state = active ? QStyle::State_Active : QStyle::State_None;
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    option.titleBarState = maximised ? Qt::WindowMaximized : Qt::WindowNoState;
    return option;
}

QImage drawTitleBar(const QStyle &style, const QStyleOptionTitleBar &option, const QWidget *widget)
{
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    // Black differs from every fill colour the tests expect, so a pixel the style did not paint
    // shows up as a mismatch.
    image.fill(Qt::black);
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_TitleBar, &option, &painter, widget);
    return image;
}

// The colour of the most opaque pixel of a glyph pixmap.
QColor glyphColour(const QPixmap &pixmap)
{
    // Format_ARGB32 is not premultiplied, so a half-transparent edge pixel keeps its true colour
    // instead of a darkened one.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Starting from alpha 0 with a strict comparison means the first pixel wins a tie, and a fully
    // transparent pixmap yields transparent, whose rgb() is black and matches neither expected
    // glyph colour.
    QColor best(Qt::transparent);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    return best;
}

// A sub-window with a parent to own it. The parent widget deletes the sub-window when the Pane
// goes out of scope; the QPointer only observes it and must not be deleted separately.
struct Pane {
    QWidget window;
    QPointer<QMdiSubWindow> sub;
    Pane(const QString &title, Qt::WindowFlags flags = Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
    {
        // CustomizeWindowHint stops Qt from adding its default title bar buttons, so the
        // sub-window carries just the hints passed in.
        sub = new QMdiSubWindow(&window, Qt::CustomizeWindowHint | flags);
        sub->setWindowTitle(title);
    }
};

} // namespace

class tst_MdiStyle : public QObject
{
    Q_OBJECT

    MdiStyle *style = nullptr;

private slots:
    void initTestCase()
    {
        // Registered before the style is constructed, so that the resources are already available
        // to its constructor.
        initVantorelResources();
        style = new MdiStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }

    void cleanupTestCase() { delete style; }

    void iconsBuilt()
    {
        QVERIFY(!style->closeIcon().isNull());
        QVERIFY(!style->maximiseIcon().isNull());
    }

    void metrics()
    {
        Pane normal(QStringLiteral("Chart"));
        Pane slim(QStringLiteral("Ticket"));
        slim.sub->setProperty("DontShowWindowTitle", true);
        QCOMPARE(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, normal.sub), 20);
        QCOMPARE(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, slim.sub), 14);
        // With no widget there is no property to consult, and the full height of 20 applies.
        QCOMPARE(style->pixelMetric(QStyle::PM_TitleBarHeight), 20);
        QCOMPARE(style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth), 1);
        // A separate Fusion instance gives the reference values, which shows that metrics
        // unrelated to MDI windows match the base style without hard-coding them. The factory
        // hands over ownership, hence the scoped pointer.
        QScopedPointer<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QCOMPARE(style->pixelMetric(QStyle::PM_ScrollBarExtent), fusion->pixelMetric(QStyle::PM_ScrollBarExtent));
        QCOMPARE(style->pixelMetric(QStyle::PM_ButtonMargin), fusion->pixelMetric(QStyle::PM_ButtonMargin));
    }

    void hints()
    {
        QCOMPARE(style->styleHint(QStyle::SH_Workspace_FillSpaceOnMaximize), 1);
        QCOMPARE(style->styleHint(QStyle::SH_TitleBar_AutoRaise), 1);
        QCOMPARE(style->styleHint(QStyle::SH_TabBar_CloseButtonPosition), 0);
        QStyleOption option;
        option.rect = QRect(0, 0, 120, 80);
        QStyleHintReturnMask mask;
        QCOMPARE(style->styleHint(QStyle::SH_WindowFrame_Mask, &option, nullptr, &mask), 1);
        // The mask must cover the whole 120x80 rect, meaning square corners with nothing cut away.
        QCOMPARE(mask.region, QRegion(option.rect));
    }

    void rectangles_data()
    {
        QTest::addColumn<bool>("slim");
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<QRect>("close");
        QTest::addColumn<QRect>("max");
        QTest::addColumn<QRect>("normal");
        QTest::addColumn<QRect>("label");
        // QRect equality compares position as well as size, so an absent button must return
        // exactly this empty rect, not just any empty one.
        const QRect hidden(-13, -13, 0, 0);
        // Cells start 18 pixels apart, at 5 and 23. The label runs from 54 to the right edge: 54 +
        // 246 = 300, the option's width.
        QTest::newRow("normal") << false << false << QRect(5, 0, 20, 20) << QRect(23, 0, 20, 20) << hidden
                                << QRect(54, 0, 246, 20);
        // The restore button takes over the second cell at x = 23, while the maximise button gets
        // the hidden rect.
        QTest::newRow("maximised") << false << true << QRect(5, 0, 20, 20) << hidden << QRect(23, 0, 20, 20)
                                   << QRect(54, 0, 246, 20);
        // The option is still 20 high here, so the 14-pixel cells must follow from the
        // sub-window's property and not from the option's rect.
        QTest::newRow("slim") << true << false << QRect(5, 0, 14, 14) << QRect(23, 0, 14, 14) << hidden << QRect();
    }

    void rectangles()
    {
        QFETCH(bool, slim);
        QFETCH(bool, maximised);
        QFETCH(QRect, close);
        QFETCH(QRect, max);
        QFETCH(QRect, normal);
        QFETCH(QRect, label);
        Pane pane(QStringLiteral("Chart"));
        pane.sub->setProperty("DontShowWindowTitle", slim);
        const QStyleOptionTitleBar option = titleBarOption(300, true, maximised);
        QCOMPARE(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton, pane.sub), close);
        QCOMPARE(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarMaxButton, pane.sub), max);
        QCOMPARE(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarNormalButton, pane.sub),
                 normal);
        QCOMPARE(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, pane.sub), label);
        QVERIFY(style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarSysMenu, pane.sub).isEmpty());
    }

    void glyphsTurnLightOnHover_data()
    {
        QTest::addColumn<int>("pixmap");
        QTest::addColumn<int>("control");
        QTest::newRow("close") << int(QStyle::SP_TitleBarCloseButton) << int(QStyle::SC_TitleBarCloseButton);
        QTest::newRow("maximise") << int(QStyle::SP_TitleBarMaxButton) << int(QStyle::SC_TitleBarMaxButton);
        QTest::newRow("restore") << int(QStyle::SP_TitleBarNormalButton) << int(QStyle::SC_TitleBarNormalButton);
    }

    void glyphsTurnLightOnHover()
    {
        QFETCH(int, pixmap);
        QFETCH(int, control);
        QStyleOptionTitleBar option = titleBarOption(300);
        const auto sp = QStyle::StandardPixmap(pixmap);
        const QPixmap normal = style->standardPixmap(sp, &option);
        QCOMPARE(normal.size(), QSize(13, 13));
        QCOMPARE(glyphColour(normal).rgb(), QColor(0x14, 0x1e, 0x23).rgb());
        // Hovering another cell leaves this glyph dark.
        option.state |= QStyle::State_MouseOver;
        // Picks a control other than the one under test: the close row hovers maximise, the other
        // two rows hover close.
        option.activeSubControls = control == QStyle::SC_TitleBarCloseButton ? QStyle::SC_TitleBarMaxButton
                                                                             : QStyle::SC_TitleBarCloseButton;
        QCOMPARE(glyphColour(style->standardPixmap(sp, &option)).rgb(), QColor(0x14, 0x1e, 0x23).rgb());
        option.activeSubControls = QStyle::SubControl(control);
        QCOMPARE(glyphColour(style->standardPixmap(sp, &option)).rgb(), QColor(0xee, 0xee, 0xee).rgb());
    }

    void titleBarColours_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("active") << true << QColor(181, 178, 177);
        QTest::newRow("inactive") << false << QColor(141, 141, 141);
    }

    void titleBarColours()
    {
        QFETCH(bool, active);
        QFETCH(QColor, fill);
        Pane pane(QStringLiteral("Chart"));
        const QImage image = drawTitleBar(*style, titleBarOption(300, active), pane.sub);
        // Samples the bar well right of the buttons, then its leftmost column, then its bottom row
        // (19 of 0 to 19), so the fill has to reach the edges.
        QCOMPARE(image.pixelColor(250, 10).rgb(), fill.rgb());
        QCOMPARE(image.pixelColor(0, 10).rgb(), fill.rgb());
        QCOMPARE(image.pixelColor(150, 19).rgb(), fill.rgb());
        // The close glyph sits in the first cell, centred.
        QCOMPARE(image.pixelColor(15, 10).rgb(), QColor(0x14, 0x1e, 0x23).rgb());
    }

    void noCloseGlyphWithoutHint()
    {
        // The option still advertises a close button, so leaving the glyph out depends on the
        // sub-window's own flags.
        Pane pane(QStringLiteral("Chart"), Qt::WindowMaximizeButtonHint);
        const QImage image = drawTitleBar(*style, titleBarOption(300), pane.sub);
        QCOMPARE(image.pixelColor(15, 10).rgb(), QColor(181, 178, 177).rgb());
        // The maximise glyph keeps its second cell.
        bool dark = false;
        // Scans the whole second cell, x 23 to 42. The label starts at 54, so title text cannot
        // supply the dark pixel.
        for (int x = 23; x < 43; ++x)
            for (int y = 0; y < 20; ++y)
                dark = dark || image.pixelColor(x, y).rgb() == QColor(0x14, 0x1e, 0x23).rgb();
        QVERIFY(dark);
    }

    void placeholderNotDrawn()
    {
        // The trailing space matters: Qt drops the [*] marker from an unmodified window's title,
        // which leaves "EUR/USD " with its space.
        Pane plain(QStringLiteral("EUR/USD "));
        Pane modified(QStringLiteral("EUR/USD [*]"));
        const QStyleOptionTitleBar option = titleBarOption(300);
        QCOMPARE(drawTitleBar(*style, option, modified.sub), drawTitleBar(*style, option, plain.sub));
        Pane other(QStringLiteral("EUR/JPY "));
        // Guards the comparison above, which would also pass if no title were drawn at all.
        QVERIFY(drawTitleBar(*style, option, other.sub) != drawTitleBar(*style, option, plain.sub));
    }

    void slimTitleBarHasNoText()
    {
        Pane a(QStringLiteral("Ticket A"));
        Pane b(QStringLiteral("Another ticket"));
        a.sub->setProperty("DontShowWindowTitle", true);
        b.sub->setProperty("DontShowWindowTitle", true);
        const QStyleOptionTitleBar option = titleBarOption(300);
        // The titles differ in text and length, so identical images mean neither was painted.
        QCOMPARE(drawTitleBar(*style, option, a.sub), drawTitleBar(*style, option, b.sub));
    }

    void nothingWithoutTitleBarOption()
    {
        // A plain complex option fails the cast to QStyleOptionTitleBar, and the style must then
        // leave the black image untouched.
        QStyleOptionComplex option;
        option.rect = QRect(0, 0, 50, 20);
        QImage image(50, 20, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        style->drawComplexControl(QStyle::CC_TitleBar, &option, &painter, nullptr);
        painter.end();
        QCOMPARE(image.pixelColor(25, 10).rgb(), QColor(Qt::black).rgb());
    }

    void frameIsTwoPixelOutline()
    {
        QStyleOption option;
        option.rect = QRect(0, 0, 40, 30);
        option.state = QStyle::State_Active;
        QImage image(40, 30, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        style->drawPrimitive(QStyle::PE_FrameWindow, &option, &painter, nullptr);
        painter.end();
        QCOMPARE(image.pixelColor(0, 15).rgb(), QColor(181, 178, 177).rgb());
        // The centre stays black, so the frame must be stroked around the edge without filling the
        // interior.
        QCOMPARE(image.pixelColor(20, 15).rgb(), QColor(Qt::black).rgb());
    }
};

// The moc include that follows is needed because a Q_OBJECT class is defined in this source file
// and not in a header.
VANTOREL_TEST_CLASS(tst_MdiStyle)
#include "tst_MdiStyle.moc"
