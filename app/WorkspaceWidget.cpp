/*
 * Hosts documents as panes in a QMdiArea, arranges them and rescales them with the window. The row
 * and column layouts first call arrangementPrologue(), which switches to sub-window view and
 * reports whether there is a pane to work with, and then place the panes that are not minimised in
 * creation order. Size changes go through queueScale() and a zero timer to scale(), so several
 * requests in one pass of the event loop cause one rescale. The last activated pane is remembered
 * for times when the area has no current window.
 */
#include "app/WorkspaceWidget.h"

#include "shell/AutoAltKeyAccelerator.h"
#include "app/MdiStyle.h"
#include "app/WorkspacePane.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QStyleFactory>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

WorkspaceWidget::WorkspaceWidget(QWidget *parent) : QWidget(parent)
{
    m_area = new QMdiArea(this);
    m_area->setTabsClosable(true);
    m_area->setTabsMovable(true);
    m_area->setDocumentMode(true);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setFrameShape(QFrame::Box);
    m_area->setFrameShadow(QFrame::Sunken);

    // The proxy takes the base style as its child, so deleting the proxy deletes both.
    m_baseStyle = QStyleFactory::create(QStringLiteral("Fusion"));
    m_mdiStyle = new MdiStyle(m_baseStyle);
    // setStyle() does not take ownership, so the destructor has to delete the style.
    m_area->setStyle(m_mdiStyle);

    m_scaleTimer = new QTimer(this);
    // Fires once the pending events are handled. The timer repeats, so scale() must stop it.
    m_scaleTimer->setInterval(0);
    connect(m_scaleTimer, &QTimer::timeout, this, &WorkspaceWidget::scale);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);

    m_area->installEventFilter(this);
    connect(m_area, &QMdiArea::subWindowActivated, this, &WorkspaceWidget::subWindowActivated);
    // Connected after the forwarding signal above, so direct listeners of subWindowActivated run
    // while m_lastActivePane still names the previous pane.
    connect(m_area, &QMdiArea::subWindowActivated, this, &WorkspaceWidget::onSubWindowActivated);
}

WorkspaceWidget::~WorkspaceWidget()
{
    // Children (the panes) still use the style while they are destroyed.
    delete m_area;
    m_area = nullptr;
    delete m_mdiStyle;
}

// Puts a widget into the area and returns its pane. A WorkspacePane is used as it is; any other
// widget is wrapped in a new pane that deletes itself on closing.
QMdiSubWindow *WorkspaceWidget::addSubWindow(QWidget *widget, Qt::WindowFlags flags)
{
    // Keeps a maximised current pane from passing that state to the new one; the option is
    // switched off again right after the insertion.
    m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    auto *pane = qobject_cast<WorkspacePane *>(widget);
    if (!pane) {
        pane = new WorkspacePane(nullptr, Qt::WindowFlags());
        pane->setAttribute(Qt::WA_DeleteOnClose);
        pane->setWidget(widget);
    }
    // CustomizeWindowHint drops the default title bar buttons, leaving maximise and close besides
    // what flags asks for.
    m_area->addSubWindow(pane, flags | Qt::CustomizeWindowHint | Qt::WindowMaximizeButtonHint
                                   | Qt::WindowCloseButtonHint);
    m_area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, false);

    pane->installEventFilter(this);
    pane->setWindowIcon(QIcon());
    // A style set on a widget does not reach its children, so the area's style must be set on each
    // pane too.
    pane->setStyle(m_mdiStyle);

    if (QMenu *menu = pane->systemMenu()) {
        // The menu owns the action. Accelerators are assigned after it is added, so that it gets a
        // letter too.
        auto *closeAll = new QAction(tr("Close All"), menu);
        connect(closeAll, &QAction::triggered, this, &WorkspaceWidget::closeAllSubWindows);
        menu->addAction(closeAll);
        AutoAltKeyAccelerator::assignAccelerators(menu);
    }
    return pane;
}

// Prefers the area's current window and falls back on the last one activated. The result can be
// null, so callers must check it.
WorkspacePane *WorkspaceWidget::activePane() const
{
    if (QMdiSubWindow *current = m_area->currentSubWindow())
        return qobject_cast<WorkspacePane *>(current);
    return m_lastActivePane.data();
}

QList<WorkspacePane *> WorkspaceWidget::paneList() const
{
    QList<WorkspacePane *> panes;
    const QList<QMdiSubWindow *> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows)
        if (auto *pane = qobject_cast<WorkspacePane *>(window))
            panes.append(pane);
    return panes;
}

// Leaves out minimised panes only; the order stays that of creation.
QList<WorkspacePane *> WorkspaceWidget::visiblePanes() const
{
    QList<WorkspacePane *> panes;
    const QList<WorkspacePane *> all = paneList();
    for (WorkspacePane *pane : all)
        if (!(pane->windowState() & Qt::WindowMinimized))
            panes.append(pane);
    return panes;
}

QPixmap WorkspaceWidget::grabContents()
{
    // A size of -1 by -1 means everything from the origin to the bottom right corner.
    return m_area->grab(QRect(QPoint(0, 0), QSize(-1, -1)));
}

QMdiArea::ViewMode WorkspaceWidget::viewMode() const
{
    return m_area->viewMode();
}

void WorkspaceWidget::setViewMode(QMdiArea::ViewMode mode)
{
    if (mode == QMdiArea::TabbedView) {
        m_area->setViewMode(QMdiArea::TabbedView);
        prepareTabBar();
    } else if (mode == QMdiArea::SubWindowView) {
        m_area->setViewMode(QMdiArea::SubWindowView);
    }
}

QWidget *WorkspaceWidget::viewport() const
{
    return m_area->viewport();
}

void WorkspaceWidget::setBackground(const QBrush &brush)
{
    m_area->setBackground(brush);
}

QTabBar *WorkspaceWidget::tabBar() const
{
    return m_area->findChild<QTabBar *>();
}

// Must follow the switch to tabbed view, since the area has a tab bar only then. It is repeated at
// each switch because the bar is made anew.
void WorkspaceWidget::prepareTabBar()
{
    QTabBar *bar = tabBar();
    if (!bar)
        return;
    bar->installEventFilter(this);
    bar->setExpanding(false);
    bar->setAutoFillBackground(true);
    bar->setStyleSheet(QStringLiteral("QTabBar::close-button { subcontrol-position: left; }"));
}

bool WorkspaceWidget::eventFilter(QObject *watched, QEvent *event)
{
    // This filter also sees events of the area and the panes, so the bar is checked by identity.
    // The null test matters because tabBar() is null in sub-window view.
    if (event->type() == QEvent::MouseButtonDblClick && watched && watched == tabBar()) {
        toggleViewMode();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceWidget::resizeEvent(QResizeEvent *event)
{
    // Only queued: the rescale runs later, when the layout has given the area its new size.
    queueScale();
    QWidget::resizeEvent(event);
}

void WorkspaceWidget::cascadeSubWindows()
{
    m_area->cascadeSubWindows();
}

void WorkspaceWidget::closeActiveSubWindow()
{
    m_area->closeActiveSubWindow();
}

void WorkspaceWidget::closeAllSubWindows()
{
    m_area->closeAllSubWindows();
}

void WorkspaceWidget::activateNextSubWindow()
{
    m_area->activateNextSubWindow();
}

void WorkspaceWidget::activatePreviousSubWindow()
{
    m_area->activatePreviousSubWindow();
}

void WorkspaceWidget::closeNonActiveSubWindows()
{
    WorkspacePane *active = activePane();
    if (!active)
        return;
    // The list is a copy, so panes that close during the loop do not disturb it.
    const QList<QMdiSubWindow *> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows)
        if (window != active)
            window->close();
}

void WorkspaceWidget::toggleMaximiseActiveSubWindow()
{
    WorkspacePane *active = activePane();
    if (!active)
        return;
    // The exclusive or flips the maximised bit alone. If the pane is now maximised, queueScale()
    // returns without starting the timer.
    active->setWindowState(active->windowState() ^ Qt::WindowMaximized);
    queueScale();
}

void WorkspaceWidget::toggleViewMode()
{
    if (m_area->viewMode() == QMdiArea::TabbedView) {
        m_area->setViewMode(QMdiArea::SubWindowView);
        queueScale();
    } else {
        m_area->setViewMode(QMdiArea::TabbedView);
        prepareTabBar();
    }
}

void WorkspaceWidget::clearMaximised(QMdiSubWindow *window)
{
    // Clears one bit and keeps the others, so a minimised window stays minimised.
    window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

void WorkspaceWidget::restoreMaximised()
{
    if (m_area->viewMode() != QMdiArea::SubWindowView)
        return;
    const QList<WorkspacePane *> panes = paneList();
    for (WorkspacePane *pane : panes)
        clearMaximised(pane);
}

// Changes to sub-window view even when it then returns false. False means there is neither a
// current nor a remembered pane, and the caller places nothing.
bool WorkspaceWidget::arrangementPrologue()
{
    m_area->setViewMode(QMdiArea::SubWindowView);
    QMdiSubWindow *window = m_area->currentSubWindow();
    if (!window)
        window = m_lastActivePane.data();
    return window && qobject_cast<WorkspacePane *>(window);
}

void WorkspaceWidget::tileSubWindows()
{
    if (!arrangementPrologue())
        return;
    const QList<QMdiSubWindow *> windows = m_area->subWindowList(m_area->activationOrder());
    if (!windows.isEmpty())
        m_area->setActiveSubWindow(windows.first());
    m_area->tileSubWindows();
}

// Sets the panes side by side at full height, while the overload of verticalSubWindows without
// arguments stacks them at full width.
void WorkspaceWidget::horizontalSubWindows()
{
    if (!arrangementPrologue())
        return;
    const QList<WorkspacePane *> panes = visiblePanes();
    if (panes.isEmpty())
        return; // all minimised: nothing to place, and no width to divide
    const QRect vp = viewport()->rect();
    // Whole pixels only: three panes in 1000 get 333 each, and the last pixel stays free.
    const int w = vp.width() / panes.size();
    for (int i = 0; i < panes.size(); ++i) {
        // The maximised state goes first, so that the geometry applies to a normal window.
        clearMaximised(panes.at(i));
        panes.at(i)->setGeometry(i * w, 0, w, vp.height());
    }
}

void WorkspaceWidget::verticalSubWindows()
{
    if (!arrangementPrologue())
        return;
    const QList<WorkspacePane *> panes = visiblePanes();
    if (panes.isEmpty())
        return;
    const QRect vp = viewport()->rect();
    const int h = vp.height() / panes.size();
    for (int i = 0; i < panes.size(); ++i) {
        clearMaximised(panes.at(i));
        panes.at(i)->setGeometry(0, i * h, vp.width(), h);
    }
}

// Despite the shared name, this overload makes columns: each entry is a share of the viewport's
// width. With 0.7, 0.15 and 0.15 in 1000 pixels, the panes start at 0, 700 and 850. Panes beyond
// the list are minimised.
void WorkspaceWidget::verticalSubWindows(QList<qreal> columns)
{
    if (!arrangementPrologue())
        return;
    // Taken before any pane is minimised, because that can move the activation; it is made active
    // again at the end.
    WorkspacePane *active = activePane();
    const QList<WorkspacePane *> panes = visiblePanes();
    const QRect vp = viewport()->rect();
    int x = 0;
    for (int i = 0; i < panes.size(); ++i) {
        WorkspacePane *pane = panes.at(i);
        if (i < columns.size()) {
            const int w = int(vp.width() * columns.at(i));
            clearMaximised(pane);
            pane->setGeometry(x, 0, w, vp.height());
            x += w;
        } else {
            pane->setWindowState(Qt::WindowMinimized);
        }
    }
    if (active)
        m_area->setActiveSubWindow(active);
}

void WorkspaceWidget::layout1()
{
    twoRowLayout(false);
}

void WorkspaceWidget::layout2()
{
    verticalSubWindows(QList<qreal>{0.7, 0.15, 0.15});
}

void WorkspaceWidget::layout3()
{
    verticalSubWindows(QList<qreal>{0.3, 0.4, 0.15, 0.15});
}

void WorkspaceWidget::layout4()
{
    twoRowLayout(true);
}

// Panes fill each column top then bottom, columns left to right; with wideFirstColumn the
// first column takes two units of width.
void WorkspaceWidget::twoRowLayout(bool wideFirstColumn)
{
    if (!arrangementPrologue())
        return;
    WorkspacePane *active = activePane();
    const QList<WorkspacePane *> panes = visiblePanes();
    const int n = panes.size();
    // Without panes the column count would be 0, and the division below would fail.
    if (n > 0) {
        const QRect vp = viewport()->rect();
        // Half the panes, rounded up: five panes need three columns, and the lower place in the
        // last one stays empty.
        const int cols = (n % 2) ? (n + 1) / 2 : n / 2;
        const int rowH = vp.height() / 2;
        // A wide first column counts as two units. Five panes in 1200 pixels make three columns
        // and a unit of 300, so the columns start at 0, 600 and 900.
        const int unit = wideFirstColumn ? vp.width() / (cols + 1) : vp.width() / cols;
        for (int k = 0; k < n; ++k) {
            // Pane 3, for example, goes to column 1, row 1.
            const int column = k / 2;
            const int row = k % 2;
            int x;
            int w;
            if (wideFirstColumn) {
                x = column == 0 ? 0 : (column + 1) * unit;
                w = column == 0 ? 2 * unit : unit;
            } else {
                x = column * unit;
                w = unit;
            }
            clearMaximised(panes.at(k));
            panes.at(k)->setGeometry(x, row * rowH, w, rowH);
        }
    }
    if (active)
        m_area->setActiveSubWindow(active);
}

// Asks for a rescale unless the widget's DontAutoScale property is set, no pane is active, or the
// active pane is maximised and so has no arrangement to scale.
void WorkspaceWidget::queueScale()
{
    if (property("DontAutoScale").toBool())
        return;
    WorkspacePane *active = activePane();
    if (!active || active->isMaximized())
        return;
    m_scaleTimer->start();
}

// Stretches the rectangle around all sub-windows to fill the viewport, keeping their relative
// places. With bounds 800 wide and a viewport of 1000, a pane 400 wide at offset 400 becomes 500
// wide at 500.
void WorkspaceWidget::scale()
{
    m_scaleTimer->stop();
    const QList<QMdiSubWindow *> windows = m_area->subWindowList(QMdiArea::CreationOrder);
    QRect bounds;
    for (QMdiSubWindow *window : windows)
        bounds = bounds.united(window->geometry());
    const QRect vp = viewport()->rect();
    // Without an extent on either side there is no ratio to keep; and squeezing every pane
    // into an empty viewport would lose the arrangement for good.
    if (bounds.width() <= 0 || bounds.height() <= 0 || vp.width() <= 0 || vp.height() <= 0)
        return;
    const double sx = double(vp.width()) / bounds.width();
    const double sy = double(vp.height()) / bounds.height();
    for (QMdiSubWindow *window : windows) {
        // Offsets are measured from the corner of the bounds, so the scaled arrangement starts at
        // the viewport's origin.
        const QPoint rel = window->pos() - bounds.topLeft();
        const QSize fs = window->frameSize();
        int x = qRound(sx * rel.x());
        int y = qRound(sy * rel.y());
        int width;
        int height;
        // A window with this property keeps its size and only moves. If it would stick out it is
        // pushed back: 300 wide at 800 in a viewport of 1000 lands at 700.
        if (window->property("DontAutoScale").toBool()) {
            width = fs.width();
            height = fs.height();
            if (y + fs.height() > vp.height())
                y = vp.height() - fs.height();
            if (x + fs.width() > vp.width())
                x = vp.width() - fs.width();
        } else {
            width = qRound(sx * fs.width());
            height = qRound(sy * fs.height());
        }
        window->setGeometry(x, y, width, height);
    }
}

// Only records the state and announces it. The panes ask for it at each event, so the lock takes
// effect at once, and the layout methods here still work.
void WorkspaceWidget::setLayoutLocked(bool arg)
{
    if (m_layoutLocked == arg)
        return;
    m_layoutLocked = arg;
    emit layoutLockedChanged(arg);
}

void WorkspaceWidget::onSubWindowActivated(QMdiSubWindow *window)
{
    auto *pane = qobject_cast<WorkspacePane *>(window);
    // The area reports null when no window is active. The remembered pane is then kept, which is
    // what activePane() falls back on, and a repeated activation is not announced.
    if (!pane || pane == m_lastActivePane.data())
        return;
    m_lastActivePane = pane;
    emit paneActivated(pane);
}
