/*
 * Checks the table of drawing tools, the option map built from a tool and a style, and the
 * wave-degree menu. tool() turns an action name into an entry, and build() combines that entry
 * with a Style into the QVariantMap that the tests read key by key. The map tests share the
 * style() helper, so differences between their results come from the tool and the two extend
 * flags. The menu test runs a real popup and answers it with key presses from a timer.
 */
#include "common/TestMain.h"

#include "app/DrawingToolOptions.h"
#include "app/MainWindowToolBars.h"
#include "app/WaveDegreeMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The options map a finished pick sends to the chart for each tool of the main window.
class tst_DrawingToolOptions : public QObject
{
    Q_OBJECT

    static DrawingToolOptions::Style style(bool left, bool right)
    {
        // Pen, brush, symbol style and symbol size stay fixed and differ from Qt's defaults, so a
        // value that build() drops shows up in a comparison. Only the extend flags vary.
        DrawingToolOptions::Style s;
        s.pen = QPen(Qt::red, 3, Qt::DashLine);
        s.brush = QBrush(QColor(0, 0, 255, 100), Qt::Dense4Pattern);
        s.extendLeft = left;
        s.extendRight = right;
        s.symbolStyle = 5;
        s.symbolSize = 12;
        return s;
    }

private slots:
    void everyToolOfTheWindowIsKnown()
    {
        // Equal sizes plus a successful lookup of each code below catch a missing entry as well as
        // a surplus one, as long as the action names are distinct.
        QCOMPARE(DrawingToolOptions::tools().size(), MainWindowToolBars::toolCodes().size());
        for (const MainWindowToolBars::ToolCode &code : MainWindowToolBars::toolCodes()) {
            const DrawingToolOptions::Tool *tool = DrawingToolOptions::tool(QLatin1String(code.actionName));
            QVERIFY2(tool, code.actionName);
            // Exactly the drawing tools (id 8) create something.
            QCOMPARE(tool->drawingType != -1, code.toolId == 8);
        }
        // A name outside the table yields a null pointer, so callers have to test the result
        // before they dereference it.
        QVERIFY(!DrawingToolOptions::tool(QStringLiteral("actionNewChart")));
    }

    void optionsMap_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("noFill");
        QTest::addColumn<int>("bothChecked");
        QTest::addColumn<int>("leftOnly");
        // The last two numbers are the expected drawingOptions with both extend flags on and with
        // the left one alone. actionLineTool gives 10 and 8, so right adds 2 to left's 8;
        // actionFibTool gives 2 and 0, so there left adds nothing. Tools with 0 and 0 ignore both
        // flags.
        const struct {
            const char *action;
            int type;
            bool noFill;
            int both;
            int left;
        } rows[] = {
            {"actionLineTool", 0, true, 10, 8},          {"actionVerticalLineTool", 1, false, 0, 0},
            {"actionHorizontalLineTool", 2, false, 0, 0}, {"actionFibTool", 3, true, 2, 0},
            {"actionRectangleTool", 4, false, 0, 0},     {"actionEllipseTool", 5, false, 0, 0},
            {"actionSymbolTool", 8, false, 0, 0},        {"actionChannelTool", 9, true, 10, 8},
            {"actionTriangleTool", 10, false, 0, 0},     {"actionPolylineTool", 11, false, 0, 0},
            {"actionPitchforkTool", 12, true, 2, 0},     {"actionSpeedResistanceLinesTool", 13, false, 2, 0},
            {"actionRegressionTool", 14, true, 2, 0},    {"actionPolygonTool", 15, false, 0, 0},
            {"actionFibCircleTool", 16, true, 0, 0},     {"actionFibExtensionTool", 17, true, 2, 0},
            {"actionFibTimeTool", 18, true, 0, 0},       {"actionArcTool", 19, false, 0, 0},
            {"actionXabcdPatternTool", 20, false, 0, 0}, {"actionAbcdPatternTool", 21, false, 0, 0},
            {"actionThreeDrivesPatternTool", 22, false, 0, 0}, {"actionArrowTool", 23, false, 10, 8},
            {"actionHeadAndShouldersPatternTool", 24, false, 0, 0}, {"actionElliottImpulseWave", 25, false, 0, 0},
            {"actionElliottCorrectiveWave", 26, false, 0, 0}, {"actionGannRetracementTool", 27, true, 2, 0},
            {"actionQuadrantLinesTool", 28, true, 0, 0}, {"actionHorizontalRayTool", 29, false, 0, 0},
            {"actionCycleLinesTool", 30, false, 0, 0},
        };
        for (const auto &row : rows)
            QTest::newRow(row.action) << QString::fromLatin1(row.action) << row.type << row.noFill << row.both
                                      << row.left;
    }

    void optionsMap()
    {
        QFETCH(QString, action);
        QFETCH(int, type);
        QFETCH(bool, noFill);
        QFETCH(int, bothChecked);
        QFETCH(int, leftOnly);
        const DrawingToolOptions::Tool *tool = DrawingToolOptions::tool(action);
        QVERIFY(tool);

        const QVariantMap both = DrawingToolOptions::build(*tool, style(true, true));
        QCOMPARE(both.value(QStringLiteral("drawingTool")).toInt(), type);
        QCOMPARE(both.value(QStringLiteral("drawingOptions")).toInt(), bothChecked);
        QCOMPARE(both.value(QStringLiteral("pen")).value<QPen>(), QPen(Qt::red, 3, Qt::DashLine));
        const QBrush brush = both.value(QStringLiteral("brush")).value<QBrush>();
        // A no-fill tool replaces the style's brush with NoBrush; the others must pass it on with
        // colour, alpha 100 and pattern intact.
        if (noFill)
            QCOMPARE(brush.style(), Qt::NoBrush);
        else
            QCOMPARE(brush, QBrush(QColor(0, 0, 255, 100), Qt::Dense4Pattern));
        // Type 8, the symbol tool, is the one row whose map carries these two keys; for the others
        // they must be absent, not merely empty.
        QCOMPARE(both.contains(QStringLiteral("size")), type == 8);
        QCOMPARE(both.contains(QStringLiteral("style")), type == 8);

        QCOMPARE(DrawingToolOptions::build(*tool, style(true, false)).value(QStringLiteral("drawingOptions")).toInt(),
                 leftOnly);
        QCOMPARE(DrawingToolOptions::build(*tool, style(false, false)).value(QStringLiteral("drawingOptions")).toInt(),
                 0);
    }

    void symbolToolSendsSquareSizeAndStyle()
    {
        const QVariantMap options =
            DrawingToolOptions::build(*DrawingToolOptions::tool(QStringLiteral("actionSymbolTool")), style(false, false));
        QCOMPARE(options.value(QStringLiteral("size")).toSize(), QSize(12, 12));
        // Checked before toInt(), which would also convert a string such as "5" and hide a wrong
        // type.
        QCOMPARE(options.value(QStringLiteral("style")).type(), QVariant::Int);
        QCOMPARE(options.value(QStringLiteral("style")).toInt(), 5);
    }

    void textToolLeavesTheKindToItsDialog()
    {
        const QVariantMap options =
            DrawingToolOptions::build(*DrawingToolOptions::tool(QStringLiteral("actionTypeTool")), style(true, true));
        // The key must be missing, not just zero: toInt() on a missing value gives 0, which is
        // also the type of actionLineTool.
        QVERIFY(!options.contains(QStringLiteral("drawingTool")));
        QCOMPARE(options.value(QStringLiteral("drawingOptions")).toInt(), 0);
        QCOMPARE(options.value(QStringLiteral("brush")).value<QBrush>().style(), Qt::Dense4Pattern);
    }

    void waveDegrees_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("degree");
        // Degrees count from 0 for the largest wave to 8 for the smallest; text that matches no
        // entry gives -1.
        QTest::newRow("largest") << QStringLiteral("Grand Supercycle") << 0;
        QTest::newRow("supercycle") << QStringLiteral("Supercycle") << 1;
        QTest::newRow("intermediate") << QStringLiteral("Intermediate") << 4;
        QTest::newRow("smallest") << QStringLiteral("Subminuette") << 8;
        QTest::newRow("unknown") << QStringLiteral("Tiny") << -1;
    }

    void waveDegrees()
    {
        QFETCH(QString, entry);
        QFETCH(int, degree);
        QCOMPARE(WaveDegreeMenu::degreeOf(entry), degree);
    }

    // The wave-size menu pops up with its entries in order, named after the wave; an entry sets
    // its degree, Escape none.
    void waveMenuChoiceAndEscape()
    {
        QString title;
        QString label;
        QStringList texts;
        // choose() blocks until the popup closes, so the key press must be queued beforehand: the
        // zero timer fires once the popup's event loop runs. The captured locals stay alive
        // because choose() returns before they go out of scope.
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            title = menu->accessibleName();
            label = menu->accessibleDescription();
            for (QAction *action : menu->actions()) {
                texts << action->text();
                if (action->text() == QLatin1String("Major"))
                    menu->setActiveAction(action);
            }
            QTest::keyClick(menu, Qt::Key_Return);
        });
        // The menu lists the smallest wave first, against the degree numbers: Major is at index 5
        // of 0 to 8, so its degree is 8 - 5 = 3.
        QCOMPARE(WaveDegreeMenu::choose(25), 3);
        QCOMPARE(texts, (QStringList{"Subminuette", "Minuette", "Minute", "Minor", "Intermediate", "Major", "Cycle",
                                     "Supercycle", "Grand Supercycle"}));
        QCOMPARE(title, QStringLiteral("Elliott Impulse Wave"));
        QCOMPARE(label, QStringLiteral("Wave Size"));
        QCOMPARE(WaveDegreeMenu::title(26), QStringLiteral("Elliott Corrective Wave"));

        QTimer::singleShot(0, [] {
            if (QWidget *menu = QApplication::activePopupWidget())
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        // Escape returns the same -1 that degreeOf() gives for unknown text, so a caller must
        // check for it before using the result as a degree.
        QCOMPARE(WaveDegreeMenu::choose(26), -1);
    }
};

VANTOREL_TEST_CLASS(tst_DrawingToolOptions)
#include "tst_DrawingToolOptions.moc"
