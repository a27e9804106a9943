/*
 * Runs a news window: a channel box picks the feed, and the feed's items pass through a filter
 * proxy to the list. The constructor connects everything but leaves attaching the channel model to
 * the next event-loop pass, so that a workspace can be read in between. If that gave an address,
 * m_restoring makes the first selection look the address up among the channels instead of
 * replacing it. After that, a selection sets the feed's address and requests it.
 */
#include "news/RssFeedReaderWindow.h"

#include "news/FeedPaneFile.h"
#include "news/FeedRequestRules.h"
#include "news/RssChannelData.h"
#include "news/RssChannelModel.h"
#include "news/RssFeedData.h"
#include "news/RssFeedModel.h"
#include "news/RssItemDelegate.h"
#include "shell/IniEdit.h"
#include "shell/LineEdit.h"

#include "ui_RssFeedReaderWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

QUrl urlOf(const QVariant &value)
{
    // The stored address may be a QUrl or text; turning both into a QUrl lets them be compared
    // with the feed's address.
    if (value.userType() == QMetaType::QUrl)
        return value.toUrl();
    return QUrl(value.toString(), QUrl::TolerantMode);
}

} // namespace

RssFeedReaderWindow::RssFeedReaderWindow(RssChannelModel *channels, QNetworkAccessManager *manager, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::RssFeedReaderWindow)
    , m_channelModel(channels)
    , m_feed(new RssFeedData(this))
    , m_model(new RssFeedModel(this))
    , m_proxy(new QSortFilterProxyModel(this))
    , m_delegate(nullptr)
    , m_channels(new QComboBox(this))
    , m_menuButton(new QToolButton(this))
    , m_filterField(new LineEdit(this))
    , m_openLink([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // Creates the list, actions and toolbars used below, so it has to come first; the delegate, a
    // child of the list, can only be made after it.
    ui->setupUi(this);
    setContentsMargins(0, 0, 0, 0);

    m_feed->setNetworkAccessManager(manager);
    m_model->setFeedData(m_feed);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(0);

    QListView *list = ui->listView;
    list->setModel(m_proxy);
    m_delegate = new RssItemDelegate(list);
    list->setItemDelegateForColumn(0, m_delegate);
    QPalette palette = list->palette();
    palette.setBrush(QPalette::Link, palette.brush(QPalette::Text));
    list->setPalette(palette);

    ui->actionReload->setShortcut(QKeySequence::Refresh);
    ui->actionFilter->setShortcut(QKeySequence::Find);
    ui->actionPaste->setShortcut(QKeySequence::Paste);
    ui->actionCloseFilter->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    // The menu hangs on a button in the main toolbar, which can be hidden. Adding these actions to
    // the window itself keeps their shortcuts working then.
    addAction(ui->actionReload);
    addAction(ui->actionFilter);
    addAction(ui->actionShowToolbar);
    addAction(ui->actionPaste);

    auto *menu = new QMenu(this);
    menu->addAction(ui->actionReload);
    menu->addAction(ui->actionFilter);
    menu->addSeparator();
    menu->addAction(ui->actionPaste);
    menu->addAction(ui->actionRemove);
    menu->addSeparator();
    menu->addAction(ui->actionShowToolbar);

    QSizePolicy comboPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    comboPolicy.setHorizontalStretch(3);
    m_channels->setSizePolicy(comboPolicy);
    m_menuButton->setIcon(QIcon(QStringLiteral(":/icons/toolbar_flyout.svg")));
    m_menuButton->setPopupMode(QToolButton::InstantPopup);
    m_menuButton->setMenu(menu);
    ui->mainToolBar->addWidget(m_channels);
    ui->mainToolBar->addWidget(m_menuButton);

    QSizePolicy filterPolicy = m_filterField->sizePolicy();
    filterPolicy.setHorizontalStretch(1);
    m_filterField->setSizePolicy(filterPolicy);
    // Reads the shortcut back from the action, so it must have been assigned before this point.
    m_filterField->setPlaceholderText(
        tr("Keyword filter (%1)").arg(ui->actionFilter->shortcut().toString(QKeySequence::PortableText)));
    ui->filterToolBar->addWidget(m_filterField);
    ui->filterToolBar->hide();

    // Connected before the channel model is attached, because attaching it selects a row and that
    // selection has to load the feed.
    connect(m_channels, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RssFeedReaderWindow::setCurrentFeed);
    connect(m_feed, &RssFeedData::feedTitleChanged, this, &RssFeedReaderWindow::updateUrlTitle);
    connect(m_feed, &RssFeedData::feedTitleChanged, this, &QWidget::setWindowTitle);
    connect(ui->actionReload, &QAction::triggered, m_feed, &RssFeedData::reload);
    connect(ui->actionFilter, &QAction::triggered, this, &RssFeedReaderWindow::showFilter);
    connect(ui->actionCloseFilter, &QAction::triggered, ui->filterToolBar, &QWidget::hide);
    connect(ui->actionShowToolbar, &QAction::toggled, ui->mainToolBar, &QWidget::setVisible);
    connect(ui->actionPaste, &QAction::triggered, this, &RssFeedReaderWindow::pasteUrl);
    connect(ui->actionRemove, &QAction::triggered, this, &RssFeedReaderWindow::slotRemoveFeed);
    // The typed text is applied as a regular expression: "a.c" also finds "abc", and an empty
    // field lets all items through.
    connect(m_filterField, &QLineEdit::textChanged, m_proxy,
            QOverload<const QString &>::of(&QSortFilterProxyModel::setFilterRegExp));
    connect(list, &QAbstractItemView::activated, this, &RssFeedReaderWindow::openUrl);
    // The selection model exists only since setModel() above. Giving the list another model later
    // would replace it and leave this connection on the old one.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, m_delegate,
            &RssItemDelegate::followSelection);
    connect(m_delegate, &QAbstractItemDelegate::sizeHintChanged, list, [list] { list->doItemsLayout(); });

    list->installEventFilter(this);
    m_filterField->installEventFilter(this);

    setWindowTitle(tr("News Feed"));
    // Runs when control returns to the event loop, which gives the creator time to call
    // readFromWorkspace() first.
    QTimer::singleShot(0, this, &RssFeedReaderWindow::postLaunch);
}

RssFeedReaderWindow::~RssFeedReaderWindow()
{
    // The form object is not a QObject child and has to be deleted by hand; its widgets belong to
    // the window.
    delete ui;
}

QListView *RssFeedReaderWindow::listView() const
{
    return ui->listView;
}

QToolBar *RssFeedReaderWindow::mainToolBar() const
{
    return ui->mainToolBar;
}

QToolBar *RssFeedReaderWindow::filterToolBar() const
{
    return ui->filterToolBar;
}

QString RssFeedReaderWindow::paneFileName(const QString &workspacePath, const QString &prefix)
{
    return FeedPaneFile::fileName(workspacePath, prefix);
}

void RssFeedReaderWindow::postLaunch()
{
    if (!m_channelModel)
        return;
    // With channels present, this selects a row and so calls setCurrentFeed(). With none, no index
    // change is signalled, hence the check below.
    m_channels->setModel(m_channelModel);
    m_channels->setModelColumn(0);
    // A restored feed is shown even when the channel list is empty.
    if (m_restoring && m_channels->currentIndex() < 0)
        setCurrentFeed(-1);
}

void RssFeedReaderWindow::setCurrentFeed(int row)
{
    if (!m_restoring) {
        // A new address empties the item list before the request goes out, so items of two feeds
        // are not mixed.
        m_feed->setUrl(urlOf(m_channels->itemData(row, RssChannelModel::UrlRole)));
        m_feed->fetch();
        return;
    }
    if (!m_channelModel || !m_channelModel->channelData())
        return;
    int found = -1;
    for (int i = 0; i < m_channels->count(); ++i) {
        if (urlOf(m_channels->itemData(i, RssChannelModel::UrlRole)) == m_feed->url()) {
            found = i;
            break;
        }
    }
    // addChannel() does not save. Selecting the returned row works only if the row has reached the
    // model by the time the call returns.
    if (found < 0)
        found = m_channelModel->channelData()->addChannel(m_feed->url());
    // With channels A, B, C and C restored, attaching the model selects row 0 and leads here with
    // found = 2. This call changes the index and re-enters the method, where row 2 is already
    // current; that inner pass clears the flag and fetches. The outer pass then returns below, so
    // only one request is made.
    m_channels->setCurrentIndex(found);
    // Selecting another row came back here and finished the restore already.
    if (!m_restoring)
        return;
    // From here on a selection changes the feed again.
    m_restoring = false;
    m_feed->fetch();
}

void RssFeedReaderWindow::showFilter()
{
    ui->filterToolBar->show();
    m_filterField->setFocus();
}

void RssFeedReaderWindow::pasteUrl()
{
    const QUrl url(QApplication::clipboard()->text().trimmed(), QUrl::TolerantMode);
    if (!FeedRequestRules::isFetchable(url) || !m_channelModel || !m_channelModel->channelData())
        return;
    // Selecting the new row loads the feed through setCurrentFeed(). The channel shows its address
    // until the feed's title arrives, when updateUrlTitle() renames it and saves the list.
    m_channels->setCurrentIndex(m_channelModel->channelData()->addChannel(url));
}

void RssFeedReaderWindow::slotRemoveFeed()
{
    if (!m_channelModel || !m_channelModel->channelData())
        return;
    // The list is shared, so the channel disappears from the other news windows as well.
    m_channelModel->channelData()->removeItem(m_channels->currentIndex());
    m_channelModel->channelData()->save();
}

void RssFeedReaderWindow::updateUrlTitle(const QString &title)
{
    if (!m_channelModel || !m_channelModel->channelData())
        return;
    // The box shows the channel model directly, so its row is also the model's row. The title goes
    // to the selected channel, which must therefore be the one whose feed is loaded.
    const QModelIndex index = m_channelModel->index(m_channels->currentIndex(), 0);
    // An unchanged title returns here, which spares rewriting the channel file on each load.
    if (!index.isValid() || index.data(RssChannelModel::TitleRole).toString() == title)
        return;
    m_channelModel->setData(index, title, RssChannelModel::TitleRole);
    m_channelModel->channelData()->save();
}

void RssFeedReaderWindow::openUrl(const QModelIndex &index)
{
    // The index comes from the filter proxy, which passes the role on to the feed model.
    const QUrl link(index.data(RssFeedModel::LinkRole).toString().trimmed(), QUrl::TolerantMode);
    // A feed decides what its links say: only web pages are handed to the desktop.
    if (FeedRequestRules::isOpenableLink(link) && m_openLink)
        m_openLink(link);
}

bool RssFeedReaderWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->listView && event->type() == QEvent::Resize) {
        QListView *list = ui->listView;
        // The filter sees the event before the list does, so the layout is put off until the
        // resize has been handled. With the list as context, the call is dropped if the list is
        // deleted first.
        QTimer::singleShot(0, list, [list] { list->doItemsLayout(); });
    } else if (watched == m_filterField && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Escape closes the filter bar; the key press still goes on to the base
        // class.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier)
            ui->actionCloseFilter->trigger();
    }
    return QMainWindow::eventFilter(watched, event);
}

QWidget *RssFeedReaderWindow::geometryWidget()
{
    // Inside a workspace the surrounding pane is what gets moved and resized, not this window.
    return parentWidget() ? parentWidget() : this;
}

bool RssFeedReaderWindow::writeToWorkspace(const QString &workspacePath, const QString &prefix, QString *error)
{
    IniEdit edit(paneFileName(workspacePath, prefix));
    QSettings &settings = *edit.settings();
    FeedPaneFile file;
    file.url = m_feed->url();
    const QWidget *pane = parentWidget();
    // Without a pane, a null position and an invalid size are recorded.
    file.position = pane ? pane->pos() : QPoint();
    file.size = pane ? pane->size() : QSize();
    file.toolbar = ui->actionShowToolbar->isChecked();
    file.write(settings);
    // The commit alone decides success, and *error is touched only when it fails.
    const FileWriteResult written = edit.commit();
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

void RssFeedReaderWindow::readFromWorkspace(QSettings &settings)
{
    const FeedPaneFile file = FeedPaneFile::read(settings, minimumSizeHint());
    m_feed->setUrl(file.url);
    // The feed's own address is tested, since setUrl() ignores an invalid one. This must happen
    // before postLaunch() runs; afterwards a channel may already have been selected.
    if (m_feed->url().isValid())
        m_restoring = true;
    ui->mainToolBar->setVisible(file.toolbar);
    // Toggling the action also shows or hides the toolbar, but an action already in that state
    // sends no signal, so the toolbar is set directly as well.
    ui->actionShowToolbar->setChecked(file.toolbar);
}

void RssFeedReaderWindow::readWindowGeometry(QSettings &settings)
{
    const FeedPaneFile file = FeedPaneFile::read(settings, minimumSizeHint());
    // The target is chosen at the time of the call, so the window must already sit in its pane.
    QWidget *target = geometryWidget();
    target->move(file.position);
    target->resize(file.size);
}
