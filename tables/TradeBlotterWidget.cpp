/*
 * Builds a window whose tabs hold table panes that work on the same session. The constructor
 * creates the panes through the add methods, and each pane goes through addPage, which names the
 * tab and makes this window the pane's event filter. From then on a new title of a pane arrives in
 * eventFilter and renames its tab, until closePage takes the tab out and deletes the pane.
 */
#include "tables/TradeBlotterWidget.h"

#include "tables/AccountTableWidget.h"
#include "tables/ClosedTradeTableWidget.h"
#include "tables/MessageTableWidget.h"
#include "tables/OrderTableWidget.h"
#include "tables/SummaryTableWidget.h"
#include "tables/TradeTableWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QTabWidget>

TradeBlotterWidget::TradeBlotterWidget(TableSession *session, QWidget *parent, EditDialogOpener editDialogs)
    : QWidget(parent)
    , m_session(session)
    , m_editDialogs(std::move(editDialogs))
    , m_tabs(new QTabWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QIcon(QStringLiteral(":/icons/vantorel.png")));
    setWindowTitle(tr("Blotter"));

    m_tabs->setTabsClosable(true);
    m_tabs->setMovable(true);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, &TradeBlotterWidget::closePage);

    // The order of these calls is the order of the tabs at the start; the user can drag them
    // afterwards.
    addAccountPage();
    addOrderPage();
    addTradePage();
    addClosedTradePage();
    addMessagePage();
    addTablePage();

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
}

QSize TradeBlotterWidget::sizeHint() const
{
    return QSize(800, 552);
}

void TradeBlotterWidget::addPage(QWidget *page)
{
    page->setAttribute(Qt::WA_DeleteOnClose);
    m_tabs->addTab(page, page->windowTitle());
    // The tab text follows the page's (counted) title.
    page->installEventFilter(this);
}

bool TradeBlotterWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange) {
        if (auto *page = qobject_cast<QWidget *>(watched)) {
            // Tabs can be moved, so the index is looked up each time; -1 means that the page is
            // not among the tabs.
            const int index = m_tabs->indexOf(page);
            if (index >= 0)
                m_tabs->setTabText(index, page->windowTitle());
        }
    }
    // The event is only observed: the base returns false, so the page still receives it.
    return QWidget::eventFilter(watched, event);
}

void TradeBlotterWidget::addAccountPage()
{
    auto *page = new AccountTableWidget(m_session, this);
    page->setPlaceholderText(tr("<big>No trading accounts signed in</big>"));
    addPage(page);
}

void TradeBlotterWidget::addOrderPage()
{
    auto *page = new OrderTableWidget(m_session, this);
    page->setEditDialogOpener(m_editDialogs);
    addPage(page);
}

void TradeBlotterWidget::addTradePage()
{
    auto *page = new TradeTableWidget(m_session, this);
    page->setEditDialogOpener(m_editDialogs);
    addPage(page);
}

void TradeBlotterWidget::addClosedTradePage()
{
    auto *page = new ClosedTradeTableWidget(m_session, this);
    page->setPlaceholderText(tr("<big>No recently closed trades</big>"));
    addPage(page);
}

void TradeBlotterWidget::addMessagePage()
{
    addPage(new MessageTableWidget(m_session, this));
}

void TradeBlotterWidget::addTablePage()
{
    auto *page = new SummaryTableWidget(m_session, this);
    page->setPlaceholderText(tr("<big>No open positions</big>"));
    addPage(page);
}

void TradeBlotterWidget::closePage(int index)
{
    // The page is fetched first because removeTab shifts the later tabs down by one. removeTab
    // only detaches the page, so it has to be deleted here.
    QWidget *page = m_tabs->widget(index);
    if (!page)
        return;
    m_tabs->removeTab(index);
    page->deleteLater();
}
