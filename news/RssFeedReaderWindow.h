#pragma once

#include <QMainWindow>

#include <functional>

class LineEdit;
class QComboBox;
class QListView;
class QModelIndex;
class QNetworkAccessManager;
class QSettings;
class QSortFilterProxyModel;
class QToolBar;
class QToolButton;
class QUrl;
class RssChannelModel;
class RssFeedData;
class RssFeedModel;
class RssItemDelegate;

namespace Ui {
class RssFeedReaderWindow;
}

// The news document: one feed at a time, chosen from the shared channel list, shown as a
// list of items with a keyword filter. Saved in a workspace as its pane file (FeedPaneFile).
class RssFeedReaderWindow : public QMainWindow
{
    Q_OBJECT
public:
    // channels: the process's one channel model (its data set); manager: the program's
    // network manager for the feed.
    RssFeedReaderWindow(RssChannelModel *channels, QNetworkAccessManager *manager, QWidget *parent = nullptr);
    ~RssFeedReaderWindow() override;

    QSize sizeHint() const override { return QSize(400, 400); }
    QSize minimumSizeHint() const override { return QSize(250, 100); }

    QListView *listView() const;
    QComboBox *channelComboBox() const { return m_channels; }
    LineEdit *filterField() const { return m_filterField; }
    QToolBar *mainToolBar() const;
    QToolBar *filterToolBar() const;
    RssFeedData *feedData() const { return m_feed; }
    RssFeedModel *feedModel() const { return m_model; }
    QSortFilterProxyModel *filterModel() const { return m_proxy; }
    RssItemDelegate *itemDelegate() const { return m_delegate; }
    RssChannelModel *channelModel() const { return m_channelModel; }
    bool isRestoring() const { return m_restoring; }

    // "<workspacePath>/<prefix>.feed".
    static QString paneFileName(const QString &workspacePath, const QString &prefix);
    // Opens item links (http and https only); the desktop's browser unless replaced.
    void setLinkOpener(std::function<void(const QUrl &)> opener) { m_openLink = std::move(opener); }

    // The workspace: read the pane file into a new window, place its pane, then its geometry.
    void readFromWorkspace(QSettings &settings);
    void readWindowGeometry(QSettings &settings);

public slots:
    // Writes "<workspacePath>/<prefix>.feed"; false when it could not be written.
    bool writeToWorkspace(const QString &workspacePath, const QString &prefix = QString(), QString *error = nullptr);
    void setCurrentFeed(int row);
    void showFilter();
    void pasteUrl();
    void slotRemoveFeed();
    void updateUrlTitle(const QString &title);
    void openUrl(const QModelIndex &index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void postLaunch();

private:
    QWidget *geometryWidget();

    Ui::RssFeedReaderWindow *ui;
    RssChannelModel *m_channelModel;
    RssFeedData *m_feed;
    RssFeedModel *m_model;
    QSortFilterProxyModel *m_proxy;
    RssItemDelegate *m_delegate;
    QComboBox *m_channels;
    QToolButton *m_menuButton;
    LineEdit *m_filterField;
    std::function<void(const QUrl &)> m_openLink;
    bool m_restoring = false;
};
