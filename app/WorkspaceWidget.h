#pragma once

#include <QMdiArea>
#include <QPointer>
#include <QWidget>

class MdiStyle;
class QStyle;
class QTabBar;
class QTimer;
class WorkspacePane;

// The central area of a main window: an MDI area whose documents live in WorkspacePanes,
// with fixed arrangements, proportional rescaling on resize, a layout lock and a tabbed
// view toggled by double-clicking the tab bar.
class WorkspaceWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool layoutLocked READ layoutLocked WRITE setLayoutLocked NOTIFY layoutLockedChanged)
public:
    explicit WorkspaceWidget(QWidget *parent = nullptr);
    ~WorkspaceWidget() override;

    QMdiSubWindow *addSubWindow(QWidget *widget, Qt::WindowFlags flags = Qt::WindowFlags());

    WorkspacePane *activePane() const;
    QList<WorkspacePane *> paneList() const;
    QList<WorkspacePane *> visiblePanes() const;

    QPixmap grabContents();
    QMdiArea::ViewMode viewMode() const;
    void setViewMode(QMdiArea::ViewMode mode);
    QWidget *viewport() const;
    void setBackground(const QBrush &brush);
    // In the sub-window view, a maximized pane would hide the others from a picture of the
    // whole workspace; the tabbed view keeps its panes maximized.
    void restoreMaximised();

    QMdiArea *mdiArea() const { return m_area; }
    bool layoutLocked() const { return m_layoutLocked; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void cascadeSubWindows();
    void closeActiveSubWindow();
    void closeAllSubWindows();
    void activateNextSubWindow();
    void activatePreviousSubWindow();
    void closeNonActiveSubWindows();
    void toggleMaximiseActiveSubWindow();
    void toggleViewMode();
    void tileSubWindows();
    void horizontalSubWindows();
    void verticalSubWindows();
    void verticalSubWindows(QList<qreal> columns);
    void layout1();
    void layout2();
    void layout3();
    void layout4();
    void scale();
    void setLayoutLocked(bool arg);

signals:
    void subWindowActivated(QMdiSubWindow *window);
    void paneActivated(WorkspacePane *pane);
    void layoutLockedChanged(bool arg);

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void queueScale();
    void onSubWindowActivated(QMdiSubWindow *window);

private:
    bool arrangementPrologue();
    void twoRowLayout(bool wideFirstColumn);
    void prepareTabBar();
    QTabBar *tabBar() const;
    static void clearMaximised(QMdiSubWindow *window);

    QMdiArea *m_area = nullptr;
    QStyle *m_baseStyle = nullptr;
    MdiStyle *m_mdiStyle = nullptr;
    QTimer *m_scaleTimer = nullptr;
    QPointer<WorkspacePane> m_lastActivePane;
    bool m_layoutLocked = false;
};
