/*
 * Drives a real WorkspaceWidget through its public slots, properties and synthetic events, and
 * checks the pane geometries, view mode, activation and signals that follow. Most tests build a
 * Workspace, which brings the viewport to a known size and holds the panes in creation order, so
 * that expected rectangles can be written as plain numbers. Resizes reach the panes through a
 * timer: a test either runs the event loop until that timer rests or calls scale() directly. The
 * workspace is made anew in each test, and only the resources and meta-types set up at the start
 * are shared.
 */
#include "common/TestMain.h"

#include "app/MdiStyle.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>

// Q_INIT_RESOURCE declares an external function and so cannot be used inside a namespace, which is
// why this wrapper stands at global scope.
static void initVantorelResources()
{
    Q_INIT_RESOURCE(vantorel);
}

// Lets the expected rectangles travel through a test data column. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace and ahead of the first use.
Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// A workspace whose viewport is exactly the given size, holding n panes in creation order.
struct Workspace {
    WorkspaceWidget widget;
    // Not owned: the panes belong to the widget and delete themselves on close, so an entry
    // dangles once its pane is closed. The order is that of creation, which the expected
    // geometries rely on.
    QList<WorkspacePane *> panes;

    explicit Workspace(int n, QSize viewport = QSize(900, 600))
    {
        widget.resize(viewport);
        widget.show();
        // The first resize sets the outer size only. The viewport is smaller by the frame, and
        // this second step makes up the difference.
        setViewportSize(viewport);
        for (int i = 0; i < n; ++i) {
            auto *document = new QWidget;
            document->setWindowTitle(QStringLiteral("Document %1").arg(i + 1));
            auto *pane = qobject_cast<WorkspacePane *>(widget.addSubWindow(document));
            pane->show();
            // Staggered small rectangles, the third pane at (20, 20) for instance, so that no pane
            // stands in its arranged place before the layout under test has run.
            pane->setGeometry(10 * i, 10 * i, 200, 150);
            panes.append(pane);
        }
        // Showing panes can move the activation, so it is put on the first one to give each test
        // the same start.
        if (!panes.isEmpty())
            widget.mdiArea()->setActiveSubWindow(panes.first());
        // Delivers what showing and activating have posted, so that a test begins with a settled
        // workspace.
        QCoreApplication::processEvents();
    }

    void setViewportSize(QSize size)
    {
        // What the widget needs around its viewport, measured instead of assumed. With a frame of
        // one pixel on each side it is 2 x 2, and a viewport of 900 x 600 needs a widget of 902 x
        // 602.
        const QSize extra = widget.size() - widget.viewport()->size();
        widget.resize(size + extra);
        QCoreApplication::processEvents();
    }

    QList<QRect> geometries() const
    {
        QList<QRect> result;
        for (WorkspacePane *pane : panes)
            result.append(pane->geometry());
        return result;
    }

    // Takes the first QTimer found at any depth below the widget, so the tests on pending rescales
    // depend on that being the one which delays scaling.
    QTimer *scaleTimer() const { return widget.findChild<QTimer *>(); }
};

// Delivers the event synchronously. The position is local to the target and is mapped to the
// screen at the time of sending, so it follows a pane that an earlier event has moved. The two
// optional results differ: one is the accept flag of the event, the other what sendEvent()
// returned.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers, bool *accepted = nullptr, bool *handled = nullptr)
{
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, modifiers);
    const bool result = QApplication::sendEvent(target, &event);
    if (accepted)
        *accepted = event.isAccepted();
    if (handled)
        *handled = result;
}

// Hover, press, drag by delta, release on the title bar of a pane.
void dragTitleBar(QWidget *pane, QPoint delta, Qt::KeyboardModifiers modifiers)
{
    const QPoint start(80, 8);
    // QMdiSubWindow chooses between moving and resizing from the place hovered before the press,
    // so without this event the press would start no drag.
    sendMouse(pane, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton, modifiers);
    sendMouse(pane, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, modifiers);
    // A move changes no button, hence NoButton as its cause while the left one is listed as held.
    // The release is the reverse: caused by the left button, with none held any more.
    sendMouse(pane, QEvent::MouseMove, start + delta, Qt::NoButton, Qt::LeftButton, modifiers);
    sendMouse(pane, QEvent::MouseButtonRelease, start + delta, Qt::LeftButton, Qt::NoButton, modifiers);
}

} // namespace

class tst_WorkspaceWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        initVantorelResources();
        // QSignalSpy keeps signal arguments as variants and looks their types up by name, so the
        // pointer types are registered before a spy is made.
        qRegisterMetaType<WorkspacePane *>();
        qRegisterMetaType<QMdiSubWindow *>();
    }

    void construction()
    {
        WorkspaceWidget widget;
        QMdiArea *area = widget.mdiArea();
        QVERIFY(area->tabsClosable());
        QVERIFY(area->tabsMovable());
        QVERIFY(area->documentMode());
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->frameShape(), QFrame::Box);
        QVERIFY(qobject_cast<MdiStyle *>(area->style()));
        QCOMPARE(widget.viewMode(), QMdiArea::SubWindowView);
        QVERIFY(!widget.activePane());
        QVERIFY(widget.paneList().isEmpty());
        QCOMPARE(widget.viewport(), area->viewport());
        // Nothing to do without panes.
        widget.scale();
        // With no panes a layout has no count to divide the viewport by, so these calls must
        // return without touching anything.
        widget.horizontalSubWindows();
        widget.layout1();
        widget.closeNonActiveSubWindows();
        widget.toggleMaximiseActiveSubWindow();
    }

    void addSubWindowWrapsDocument()
    {
        Workspace w(0);
        auto *document = new QWidget;
        QMdiSubWindow *window = w.widget.addSubWindow(document, Qt::WindowStaysOnTopHint);
        auto *pane = qobject_cast<WorkspacePane *>(window);
        QVERIFY(pane);
        QCOMPARE(pane->widget(), document);
        QVERIFY(pane->testAttribute(Qt::WA_DeleteOnClose));
        const Qt::WindowFlags flags = pane->windowFlags();
        // The flag given by the caller has to survive next to those the workspace adds by itself.
        QVERIFY(flags & Qt::WindowStaysOnTopHint);
        QVERIFY(flags & Qt::CustomizeWindowHint);
        QVERIFY(flags & Qt::WindowMaximizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(qobject_cast<MdiStyle *>(pane->style()));
        // With this option off, activating another pane while one is maximised maximises the new
        // one too.
        QVERIFY(!w.widget.mdiArea()->testOption(QMdiArea::DontMaximizeSubWindowOnActivation));

        // A pane made by the caller is used as it is.
        auto *own = new WorkspacePane;
        // The content is set beforehand because the workspace must hand back this very pane and
        // not wrap it in a second one.
        own->setWidget(new QWidget);
        QCOMPARE(w.widget.addSubWindow(own), own);
        QCOMPARE(w.widget.paneList(), (QList<WorkspacePane *>{pane, own}));
    }

    void systemMenuClosesAll()
    {
        Workspace w(3);
        QMenu *menu = w.panes.first()->systemMenu();
        QVERIFY(menu);
        // The entry is found by its place, so it has to remain the last of the menu. Its text is
        // compared without the mnemonic mark, whose presence is checked separately.
        QAction *closeAll = menu->actions().last();
        QCOMPARE(QString(closeAll->text()).remove(QLatin1Char('&')), QStringLiteral("Close All"));
        QVERIFY(closeAll->text().contains(QLatin1Char('&')));
        closeAll->trigger();
        // Closing deletes the panes by way of the event loop, so the list is polled until it is
        // empty.
        QTRY_VERIFY(w.widget.paneList().isEmpty());
    }

    void arrangements_data()
    {
        // The layout column holds the name of a slot, which the test calls through the
        // meta-object.
        QTest::addColumn<int>("panes");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QList<QRect>>("expected");
        // A grid of two rows filled column by column: 900 / 2 gives columns of 450, and the cell
        // below the third pane stays empty.
        QTest::newRow("layout1, three") << 3 << "layout1"
                                        << QList<QRect>{{0, 0, 450, 300}, {0, 300, 450, 300}, {450, 0, 450, 300}};
        QTest::newRow("layout1, four") << 4 << "layout1"
                                       << QList<QRect>{{0, 0, 450, 300}, {0, 300, 450, 300}, {450, 0, 450, 300},
                                                       {450, 300, 450, 300}};
        // Two rows remain even for a single pane, which gets the full width but only 600 / 2 = 300
        // of the height.
        QTest::newRow("layout1, one") << 1 << "layout1" << QList<QRect>{{0, 0, 900, 300}};
        // The first two panes share a column twice as wide as the others. One further column makes
        // three parts of 900 / 3 = 300, so the first is 600 wide.
        QTest::newRow("layout4, three") << 3 << "layout4"
                                        << QList<QRect>{{0, 0, 600, 300}, {0, 300, 600, 300}, {600, 0, 300, 300}};
        // Three further panes need two columns, which makes four parts of 900 / 4 = 225: the first
        // column is 450 wide, and the last holds one pane at half height.
        QTest::newRow("layout4, five") << 5 << "layout4"
                                       << QList<QRect>{{0, 0, 450, 300}, {0, 300, 450, 300}, {450, 0, 225, 300},
                                                       {450, 300, 225, 300}, {675, 0, 225, 300}};
        // Horizontal means side by side: each pane has the full height and 900 / 3 = 300 of the
        // width. Vertical stacks them at full width, 600 / 4 = 150 high.
        QTest::newRow("horizontal") << 3 << "horizontalSubWindows"
                                    << QList<QRect>{{0, 0, 300, 600}, {300, 0, 300, 600}, {600, 0, 300, 600}};
        QTest::newRow("vertical") << 4 << "verticalSubWindows"
                                  << QList<QRect>{{0, 0, 900, 150}, {0, 150, 900, 150}, {0, 300, 900, 150},
                                                  {0, 450, 900, 150}};
        // The first pane takes 30 % of the width (270) and the second 40 % (360). The 270 left
        // over are split among the rest, here 135 each.
        QTest::newRow("layout3") << 4 << "layout3"
                                 << QList<QRect>{{0, 0, 270, 600}, {270, 0, 360, 600}, {630, 0, 135, 600},
                                                 {765, 0, 135, 600}};
    }

    void arrangements()
    {
        QFETCH(int, panes);
        QFETCH(QString, layout);
        QFETCH(QList<QRect>, expected);
        Workspace w(panes);
        // The expected rectangles hold for this size alone, so a viewport that came out
        // differently fails here and not as a puzzling layout error.
        QCOMPARE(w.widget.viewport()->size(), QSize(900, 600));
        // Gives false when no slot has that name, so a misspelt data row fails at once.
        QVERIFY(QMetaObject::invokeMethod(&w.widget, layout.toLatin1().constData()));
        QCOMPARE(w.geometries(), expected);
        QCOMPARE(w.widget.viewMode(), QMdiArea::SubWindowView);
    }

    void layout2MinimisesExtraPanesAndKeepsActive()
    {
        Workspace w(5);
        // Not the first pane, so that a layout which simply activates the first one is noticed.
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(1));
        w.widget.layout2();
        // 70 % of 900 is 630. The second and third pane halve the remaining 270, and panes beyond
        // the third are minimised.
        QCOMPARE(w.panes.at(0)->geometry(), QRect(0, 0, 630, 600));
        QCOMPARE(w.panes.at(1)->geometry(), QRect(630, 0, 135, 600));
        QCOMPARE(w.panes.at(2)->geometry(), QRect(765, 0, 135, 600));
        QVERIFY(w.panes.at(3)->isMinimized());
        QVERIFY(w.panes.at(4)->isMinimized());
        // Minimising can shift the activation, so the layout has to leave it where it was.
        QCOMPARE(w.widget.activePane(), w.panes.at(1));
        QCOMPARE(w.widget.visiblePanes().size(), 3);
        QCOMPARE(w.widget.paneList().size(), 5);
    }

    void minimisedPanesAreSkipped()
    {
        Workspace w(3);
        w.panes.at(1)->showMinimized();
        // Read after minimising, since that itself changes the geometry. The arrangement must
        // leave this one alone.
        const QRect minimised = w.panes.at(1)->geometry();
        w.widget.horizontalSubWindows();
        // The width is divided by the two visible panes, 900 / 2 = 450, and the third pane moves
        // up into the second place without a gap.
        QCOMPARE(w.panes.at(0)->geometry(), QRect(0, 0, 450, 600));
        QCOMPARE(w.panes.at(2)->geometry(), QRect(450, 0, 450, 600));
        QVERIFY(w.panes.at(1)->isMinimized());
        QCOMPARE(w.panes.at(1)->geometry(), minimised);
    }

    void arrangementsClearMaximised()
    {
        Workspace w(2);
        // A maximised pane fills the viewport whatever place it is given, so an arrangement has to
        // restore it first.
        w.panes.at(0)->showMaximized();
        w.widget.horizontalSubWindows();
        QVERIFY(!w.panes.at(0)->isMaximized());
        QCOMPARE(w.panes.at(0)->geometry(), QRect(0, 0, 450, 600));
    }

    // All panes minimised while one is current: no width or height to divide.
    void noVisiblePaneMovesNothing_data()
    {
        QTest::addColumn<QString>("layout");
        // The slot name serves both as the row's tag and as its data, so a failure names the
        // arrangement concerned.
        for (const char *slot : {"horizontalSubWindows", "verticalSubWindows", "layout1", "layout2", "layout3",
                                 "layout4", "tileSubWindows"})
            QTest::newRow(slot) << QString::fromLatin1(slot);
    }

    void noVisiblePaneMovesNothing()
    {
        QFETCH(QString, layout);
        Workspace w(2);
        for (WorkspacePane *pane : qAsConst(w.panes))
            pane->showMinimized();
        // Activation alone does not restore a minimised pane, so there is now a current pane but
        // no visible one.
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(0));
        QVERIFY(w.widget.visiblePanes().isEmpty());
        const QList<QRect> before = w.geometries();
        QVERIFY(QMetaObject::invokeMethod(&w.widget, layout.toLatin1().constData()));
        // Tiling lines up the minimised panes' icons, so only the placed arrangements keep
        // every geometry; none of them restores a pane the user minimised.
        if (layout != QLatin1String("tileSubWindows"))
            QCOMPARE(w.geometries(), before);
        for (WorkspacePane *pane : qAsConst(w.panes))
            QVERIFY(pane->isMinimized());
        QVERIFY(w.widget.visiblePanes().isEmpty());
    }

    void arrangementSwitchesToSubWindowView()
    {
        Workspace w(2);
        w.widget.setViewMode(QMdiArea::TabbedView);
        QCOMPARE(w.widget.viewMode(), QMdiArea::TabbedView);
        w.widget.layout1();
        QCOMPARE(w.widget.viewMode(), QMdiArea::SubWindowView);
    }

    void tileFillsViewportWithoutOverlap()
    {
        Workspace w(3);
        // Starts from a maximised pane and the tabbed view, as tiling has to undo both before the
        // rectangles mean anything.
        w.panes.at(2)->showMaximized();
        w.widget.setViewMode(QMdiArea::TabbedView);
        w.widget.tileSubWindows();
        QCOMPARE(w.widget.viewMode(), QMdiArea::SubWindowView);
        int area = 0;
        const QRect viewport = w.widget.viewport()->rect();
        for (int i = 0; i < w.panes.size(); ++i) {
            const QRect g = w.panes.at(i)->geometry();
            QVERIFY(!w.panes.at(i)->isMaximized());
            QVERIFY(viewport.contains(g));
            // Starting at i + 1 looks at each pair once.
            for (int j = i + 1; j < w.panes.size(); ++j)
                QVERIFY(!g.intersects(w.panes.at(j)->geometry()));
            area += g.width() * g.height();
        }
        // As the tiles lie inside the viewport and do not overlap, their summed area tells how
        // much is covered. It must exceed 486000 of the 540000 pixels, which leaves some room for
        // gaps and rounding.
        QVERIFY(area > viewport.width() * viewport.height() * 9 / 10);
    }

    void scaleMapsBoundsOntoViewport()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        // Arranges several times over, since scaling must start from the bounds of the last
        // arrangement and not from those of an earlier one.
        w.widget.verticalSubWindows();
        w.widget.horizontalSubWindows();
        w.setViewportSize(QSize(450, 300));
        // Both sides are halved, so the second pane goes from x = 450 to 225. The next step starts
        // from these scaled bounds and multiplies by four: 225 becomes 900.
        QTRY_COMPARE(w.geometries(), (QList<QRect>{{0, 0, 225, 300}, {225, 0, 225, 300}}));
        w.setViewportSize(QSize(1800, 1200));
        QTRY_COMPARE(w.geometries(), (QList<QRect>{{0, 0, 900, 1200}, {900, 0, 900, 1200}}));
    }

    void resizesAreCoalescedIntoOneScale()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        // The widget is resized directly here, because setViewportSize() runs the event loop and
        // could let the timer fire between the two resizes.
        const QSize extra = w.widget.size() - w.widget.viewport()->size();
        QTimer *timer = w.scaleTimer();
        QVERIFY(timer);
        QVERIFY(!timer->isActive());
        w.widget.resize(QSize(600, 400) + extra);
        w.widget.resize(QSize(300, 300) + extra);
        // Nothing has moved yet; one pass later the last size counts.
        QVERIFY(timer->isActive());
        // Still the geometry for 900 x 600, although the widget has been resized twice.
        QCOMPARE(w.panes.at(0)->geometry(), QRect(0, 0, 450, 600));
        QTRY_VERIFY(!timer->isActive());
        // Scaled once from 900 x 600 to 300 x 300: widths of 450 become 150 and heights of 600
        // become 300. The size in between leaves no trace.
        QCOMPARE(w.geometries(), (QList<QRect>{{0, 0, 150, 300}, {150, 0, 150, 300}}));
    }

    void maximisedActivePaneStopsRescale()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        // The pane that is not maximised is the witness: a rescale would show in its geometry.
        const QRect other = w.panes.at(1)->geometry();
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(0));
        w.widget.toggleMaximiseActiveSubWindow();
        QVERIFY(w.panes.at(0)->isMaximized());
        QCoreApplication::processEvents();
        w.setViewportSize(QSize(450, 300));
        QCoreApplication::processEvents();
        // The resize must not even leave a rescale pending, which would otherwise run later.
        QVERIFY(!w.scaleTimer()->isActive());
        QCOMPARE(w.panes.at(1)->geometry(), other);
        w.widget.toggleMaximiseActiveSubWindow();
        QVERIFY(!w.panes.at(0)->isMaximized());
    }

    void dontAutoScalePaneOnlyMoves()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        WorkspacePane *ticket = w.panes.at(1);
        // A dynamic property on the pane itself exempts just this pane, while its neighbour goes
        // on being scaled.
        ticket->setProperty("DontAutoScale", true);
        // Its far corner lies exactly on that of the viewport, 700 + 200 = 900 and 450 + 150 =
        // 600, so any shrinking pushes it outside unless it is moved.
        ticket->setGeometry(700, 450, 200, 150);
        w.setViewportSize(QSize(450, 300));
        QTRY_VERIFY(!w.scaleTimer()->isActive());
        QCOMPARE(ticket->size(), QSize(200, 150));
        // Pushed left and up so that it stays inside the viewport.
        QCOMPARE(ticket->geometry(), QRect(250, 150, 200, 150));
        QCOMPARE(w.panes.at(0)->geometry(), QRect(0, 0, 225, 300));
    }

    void workspaceDontAutoScaleSuspendsRescale()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        // The same property set on the workspace stops the rescaling of all its panes.
        w.widget.setProperty("DontAutoScale", true);
        w.setViewportSize(QSize(450, 300));
        QVERIFY(!w.scaleTimer()->isActive());
        QCOMPARE(w.panes.at(1)->geometry(), QRect(450, 0, 450, 600));
        w.widget.setProperty("DontAutoScale", false);
        // Clearing the property does not catch up by itself here, so scale() is called. It works
        // from where the panes stand now, spread over 900 x 600, and halves them although the
        // resize is long past.
        w.widget.scale();
        QCOMPARE(w.panes.at(1)->geometry(), QRect(225, 0, 225, 300));
    }

    // An empty viewport (a window shrunk to nothing) must not collapse the arrangement,
    // and zero-size bounds give no ratio to scale by.
    void zeroSizeMovesNothing()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        const QList<QRect> arranged = w.geometries();
        // Resizes the viewport alone, as a widget can hardly be brought to an inner size of zero
        // from outside.
        w.widget.viewport()->resize(0, 0);
        w.widget.scale();
        QCOMPARE(w.geometries(), arranged);
        w.widget.viewport()->resize(900, 600);
        w.widget.scale();
        // Back at the old size the ratio is 1, so unchanged panes also show that the empty size
        // was not taken as a base for scaling.
        QCOMPARE(w.geometries(), arranged);

        for (WorkspacePane *pane : qAsConst(w.panes))
            pane->setGeometry(5, 5, 0, 0);
        // Read back instead of assumed to be zero, since a minimum size can keep a widget larger
        // than asked.
        const QList<QRect> collapsed = w.geometries();
        w.widget.scale();
        QCOMPARE(w.geometries(), collapsed);
    }

    void tabbedViewToggle()
    {
        Workspace w(2);
        w.widget.horizontalSubWindows();
        w.widget.toggleViewMode();
        QCOMPARE(w.widget.viewMode(), QMdiArea::TabbedView);
        // Looked up after the switch because QMdiArea has a tab bar only in the tabbed view.
        QTabBar *bar = w.widget.mdiArea()->findChild<QTabBar *>();
        QVERIFY(bar);
        QVERIFY(!bar->expanding());
        QVERIFY(bar->autoFillBackground());
        QCOMPARE(bar->styleSheet(), QStringLiteral("QTabBar::close-button { subcontrol-position: left; }"));
        // A double-click anywhere on the tab bar returns to the sub-window view.
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, bar->height() / 2));
        QCOMPARE(w.widget.viewMode(), QMdiArea::SubWindowView);
        w.widget.setViewMode(QMdiArea::TabbedView);
        QCOMPARE(w.widget.viewMode(), QMdiArea::TabbedView);
        // Not a value of the enumeration. It is passed while the tabbed view is on, so that
        // falling back to the sub-window view would be noticed.
        w.widget.setViewMode(QMdiArea::ViewMode(7));
        QCOMPARE(w.widget.viewMode(), QMdiArea::TabbedView);
        w.widget.setViewMode(QMdiArea::SubWindowView);
        QCOMPARE(w.widget.viewMode(), QMdiArea::SubWindowView);
    }

    void closeNonActive()
    {
        Workspace w(3);
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(1));
        // Becomes null should the pane be deleted after all, so the comparison below fails instead
        // of using a dangling pointer.
        QPointer<WorkspacePane> keep = w.panes.at(1);
        w.widget.closeNonActiveSubWindows();
        QTRY_COMPARE(w.widget.paneList().size(), 1);
        QCOMPARE(w.widget.paneList().first(), keep.data());
    }

    void paneActivatedOncePerPane()
    {
        Workspace w(2);
        QSignalSpy activated(&w.widget, &WorkspaceWidget::paneActivated);
        QSignalSpy subActivated(&w.widget, &WorkspaceWidget::subWindowActivated);
        // Calls the slot directly to fix the sequence: a new pane, the same one again, then none.
        // Only the first may emit paneActivated, since neither a repeat nor a null window is a
        // change of pane.
        QVERIFY(QMetaObject::invokeMethod(&w.widget, "onSubWindowActivated", Q_ARG(QMdiSubWindow *, w.panes.at(1))));
        QVERIFY(QMetaObject::invokeMethod(&w.widget, "onSubWindowActivated", Q_ARG(QMdiSubWindow *, w.panes.at(1))));
        QVERIFY(QMetaObject::invokeMethod(&w.widget, "onSubWindowActivated", Q_ARG(QMdiSubWindow *, nullptr)));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().value<WorkspacePane *>(), w.panes.at(1));
        // The area's own activation reaches the same rule.
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(1));
        QCOMPARE(activated.count(), 1);
        // A different pane is a change again, so the count goes from 1 to 2.
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(0));
        QCOMPARE(activated.count(), 2);
        // Only a lower bound, as this signal is not held to one emission per change of pane.
        QVERIFY(subActivated.count() >= 1);
    }

    void activePaneFallsBackToLastActive()
    {
        Workspace w(2);
        w.widget.mdiArea()->setActiveSubWindow(w.panes.at(1));
        // Leaves the area without an active window, so activePane() has to answer from what it
        // remembers.
        w.widget.mdiArea()->setActiveSubWindow(nullptr);
        QCOMPARE(w.widget.activePane(), w.panes.at(1));
        WorkspacePane *survivor = w.panes.at(0);
        // Taken out of the list as it is deleted, so the helper keeps no dangling entry.
        delete w.panes.takeAt(1);
        // Never the deleted pane.
        QVERIFY(w.widget.activePane() == nullptr || w.widget.activePane() == survivor);
    }

    void layoutLockedSignalOnce()
    {
        WorkspaceWidget widget;
        QSignalSpy changed(&widget, &WorkspaceWidget::layoutLockedChanged);
        widget.setLayoutLocked(true);
        // Setting the same value again is no change and must not emit a second time.
        widget.setLayoutLocked(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(widget.property("layoutLocked").toBool());
        widget.setLayoutLocked(false);
        QCOMPARE(changed.count(), 2);
    }

    void lockedPaneIgnoresInput()
    {
        Workspace w(1);
        WorkspacePane *pane = w.panes.first();
        QVERIFY(QTest::qWaitForWindowExposed(&w.widget));
        w.widget.setLayoutLocked(true);

        // The pane itself refuses the events (they go on to its parents as ignored events do).
        QObject *target = pane;
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(80, 8), QPoint(80, 8), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QVERIFY(target->event(&press));
        // Mouse events start out accepted, so the pane must have cleared the flag. The true result
        // above says that it dealt with the event and passed it to no further handler of its own.
        QVERIFY(!press.isAccepted());
        QMouseEvent ctrlPress(QEvent::MouseButtonPress, QPoint(80, 8), QPoint(80, 8), Qt::LeftButton,
                              Qt::LeftButton, Qt::ControlModifier);
        target->event(&ctrlPress);
        QVERIFY(ctrlPress.isAccepted());
        // Completes the click, so that no half-finished press carries over into the drags below.
        QMouseEvent ctrlRelease(QEvent::MouseButtonRelease, QPoint(80, 8), QPoint(80, 8), Qt::LeftButton,
                                Qt::NoButton, Qt::ControlModifier);
        target->event(&ctrlRelease);

        // Ctrl lifts the lock for the mouse only: this key and the context menu carry the modifier
        // too and are still refused.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Left, Qt::ControlModifier);
        QVERIFY(target->event(&key));
        QVERIFY(!key.isAccepted());
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(80, 8), pane->mapToGlobal(QPoint(80, 8)),
                               Qt::ControlModifier);
        QVERIFY(target->event(&menu));
        QVERIFY(!menu.isAccepted());
        QVERIFY(!pane->systemMenu()->isVisible());

        const QPoint before = pane->pos();
        dragTitleBar(pane, QPoint(100, 60), Qt::NoModifier);
        QCOMPARE(pane->pos(), before);
        // Holding Ctrl lets the pane move while the layout is locked.
        dragTitleBar(pane, QPoint(100, 60), Qt::ControlModifier);
        QCOMPARE(pane->pos(), before + QPoint(100, 60));

        w.widget.setLayoutLocked(false);
        dragTitleBar(pane, QPoint(-50, -20), Qt::NoModifier);
        // Both moves add up from the first position: (100, 60) and then (-50, -20) give (50, 40).
        QCOMPARE(pane->pos(), before + QPoint(50, 40));
    }

    void paneOutsideWorkspaceIsPlain()
    {
        QWidget holder;
        QMdiArea area(&holder);
        // Declared after the area and the holder, so it is destroyed before them and no parent
        // deletes an object on the stack.
        WorkspacePane pane;
        pane.setWidget(new QWidget);
        area.addSubWindow(&pane);
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(80, 8), QPoint(80, 8), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(&pane, &press);
        // With no WorkspaceWidget above it there is no lock to obey, so the press is handled as in
        // any sub-window.
        QVERIFY(press.isAccepted());
        area.removeSubWindow(&pane);
    }

    void grabContentsCoversArea()
    {
        Workspace w(1);
        const QPixmap shot = w.widget.grabContents();
        // A pixmap counts device pixels and a widget logical ones. At a ratio of 2 an area of 902
        // x 602 gives a shot of 1804 x 1204, so the ratio is divided out first.
        QCOMPARE(shot.size() / shot.devicePixelRatio(), w.widget.mdiArea()->size());
    }
};

VANTOREL_TEST_CLASS(tst_WorkspaceWidget)
#include "tst_WorkspaceWidget.moc"
