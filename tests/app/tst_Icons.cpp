/*
 * Checks the SVG icons built into the program's resources: that each listed one exists and parses,
 * draws a readable shape at 16 and 24 pixels, and holds a single grey that can be replaced as
 * text. The resource is registered in initTestCase, before the first path starting with ":/" is
 * opened. One table of names feeds both the count check and the rows of icons_data, and those rows
 * drive the rendering test as well as the colour test.
 */
#include "common/TestMain.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

// Stays outside the unnamed namespace: Q_INIT_RESOURCE declares the resource's init function where
// it stands, and inside a namespace that name would not link.
static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

namespace {

// Each name is the middle of a path, so "arc-tool" stands for ":/icons/toolbar_arc-tool.svg". It
// also names the test row.
const char *const toolBarIcons[] = {
    "abcd-pattern-tool", "arc-tool", "area-bottom", "area-chart", "arrow-tool", "bar-chart", "calculate", "cancel",
    "candle-trend-chart", "candlestick-chart", "channel-tool", "clear", "cycle-lines-tool", "default-colors",
    "dot-chart", "editor", "ellipse-tool", "equivolume-chart", "eraser-tool", "fibonacci-circle-tool",
    "fibonacci-extension-tool", "fibonacci-retracement-tool", "fibonacci-time-zone-tool", "file-new", "file-open",
    "file-save-as", "file-save", "flyout", "format-painter", "full-screen", "gann-retracement-tool", "hand-tool",
    "heiken-ashi-chart", "histogram-chart", "hl-chart", "hlc-chart", "hollow-candlestick-chart",
    "horizontal-line-tool", "horizontal-ray-tool", "invisible-chart", "kagi-chart", "layout-lock",
    "line-break-chart", "line-chart", "line-tool", "magnet", "measure-tool", "move-tool", "ok", "output",
    "pen-tool", "pitchfork-tool", "point-figure-chart", "polygon-tool", "polyline-tool", "quadrant-lines-tool",
    "rectangle-tool", "regression-tool", "renko-chart", "run", "selection-tool", "sidebar-right",
    "speed-resistance-lines-tool", "split-mode", "step-chart", "stop", "swap-colors", "symbol-tool",
    "three-drive-pattern", "triangle-tool", "type-tool", "vertical-line-tool", "xabcd-pattern-tool", "zoom-tool"};

// Share of pixels the drawing covers at the given edge.
double coverage(QSvgRenderer &renderer, int edge)
{
    QImage image(edge, edge, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without this fill, leftovers would count as drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    int painted = 0;
    // Alpha runs to 255, so the threshold of 64 leaves out the faint rim of antialiasing.
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                ++painted;
    // The cast keeps the fraction: 64 painted pixels at edge 16 give 64 / 256 = 0.25, where
    // integers would give 0.
    return double(painted) / (edge * edge);
}

} // namespace

class tst_Icons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initVantorelResources(); }

    void toolBarIconCount()
    {
        // Adding or dropping a name means changing this number too.
        QCOMPARE(int(sizeof(toolBarIcons) / sizeof(toolBarIcons[0])), 74);
    }

    void icons_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name : toolBarIcons) {
            const QString path = QStringLiteral(":/icons/toolbar_%1.svg").arg(QLatin1String(name));
            QTest::newRow(name) << path;
        }
        // These two file names do not fit the toolbar pattern, so their paths are written out.
        QTest::newRow("titlebar close") << QStringLiteral(":/icons/titlebar_close-button.svg");
        QTest::newRow("titlebar maximise") << QStringLiteral(":/icons/titlebar_maximize_button.svg");
    }

    void icons()
    {
        QFETCH(QString, path);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QSvgRenderer renderer(path);
        QVERIFY(renderer.isValid());
        for (int edge : {16, 24}) {
            // The bounds below let through 11 to 217 of 256 pixels at edge 16, and 24 to 489 of
            // 576 at edge 24.
            const double covered = coverage(renderer, edge);
            // Something readable, not a filled square.
            QVERIFY2(covered > 0.04 && covered < 0.85, qPrintable(QStringLiteral("%1 px: %2").arg(edge).arg(covered)));
            QVERIFY(!QIcon(path).pixmap(edge, edge).isNull());
        }
    }

    void oneRecolourableColour_data() { icons_data(); }

    void oneRecolourableColour()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray svg = file.readAll();
        // Every colour is the one grey, written so that a text replacement recolours it.
        QVERIFY(svg.contains("#7E7E7E"));
        // Another colour, a lower-case #7e7e7e or a reference such as url(#a) adds a '#' without
        // adding a match, and the counts differ.
        QCOMPARE(svg.count('#'), svg.count("#7E7E7E"));
        if (path.contains(QLatin1String("titlebar_")))
            QVERIFY(svg.contains("fill:#7E7E7E"));
    }
};

VANTOREL_TEST_CLASS(tst_Icons)
#include "tst_Icons.moc"
