#pragma once

#include "marketdata/SessionState.h"
#include "marketdata/ChartSymbol.h"
#include "tables/WatchListFiles.h"

#include <QPersistentModelIndex>
#include <QStringList>
#include <QWidget>

class QAction;
class LinkSymbol;
class LinkSymbolComboBox;
class QComboBox;
class QLabel;
class QFileSystemModel;
class QMenu;
class QFileSystemWatcher;
class QSettings;
class QSortFilterProxyModel;
class QStackedWidget;
class QToolBar;
class ListNameEdit;
class TableSession;
class TableView;

// A live price table of the instruments of a named symbol list. The lists are files in the
// "watchlists" folder; the widget chooses, creates, saves, renames, duplicates and removes
// them, reloads a list changed on disk, takes dropped symbols and passes the selected
// instrument to its link channel.
class WatchListWidget : public QWidget
{
    Q_OBJECT

public:
    // folder: the list folder (the application's "watchlists" data folder); empty takes the
    // "watchlists" folder of the standard application data location.
    // `readGuard` is held while a list file is read (see WatchListFiles).
    WatchListWidget(TableSession *session, QWidget *parent = nullptr, const QString &folder = QString(),
                    WatchListFiles::ReadGuard readGuard = {});

    QSize sizeHint() const override;

    // The link channel of the list: the selected row goes there, its activations select rows.
    LinkSymbol *linkSymbol() const { return m_linkChannel; }
    TableView *tableView() const { return m_view; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    QComboBox *listChooser() const { return m_listChooser; }

    QString currentListName() const { return m_name; }
    QStringList symbols() const { return m_symbols; }
    // What the pane says of its list (symbols left out), or an empty string.
    QString notice() const;
    QString listFolder() const { return m_files.folder(); }
    QStringList watchedFiles() const;
    QStringList selectedSymbols() const;
    QAction *autosaveAction() const { return m_autosave; }
    QAction *showToolbarAction() const { return m_showToolbar; }

    // Workspace file: the "watchlist" group and the top-level keys, then the "window" group.
    // Reads a pane file's settings; a stored column layout that cannot be used is left for the
    // default, and the returned notice says so (empty when all was used).
    QString readSettings(QSettings &settings);
    void readWindowSettings(QSettings &settings);

    // The table's context menu at a viewport position; null over empty space. The caller
    // owns it.
    QMenu *createContextMenu(const QPoint &viewportPos);
    // Adds the symbols of a dropped text (first symbol of each line); true when any was new.
    bool addDroppedText(const QString &text);

public slots:
    void setWindowTitle(const QString &text);
    void setWindowTitle();
    void loadWatchlist(int row);
    void sessionStatusChanged(hvdata::session::SessionState status);
    void tabledLoaded();
    // False, with the reason in *error, when the file could not be written.
    bool writeToWorkspace(QString workspacePath, QString prefix, QString *error = nullptr);
    bool writeToWorkspace(QString workspacePath, QString *error = nullptr);

    void newList(QString name);
    void saveList();
    void saveListAs(QString name);
    void renameList(QString newName);
    void duplicateList();
    void removeList();

signals:
    // The user asked for chart or ticket documents of the selected symbols (the window opens them).
    void newChartRequested(QStringList symbols);
    void newTicketRequested(QStringList symbols);
    // A list operation that failed, with the reason for the user.
    void listError(QString message);

private slots:
    void hideColumns();
    void showRenameEdit();
    void showNewListEdit();
    void showSaveAsEdit();
    void slotSetInstrument(QModelIndex index);
    void setInstrument(fx::ChartSymbol symbol);
    void setList(QString name);
    void setFilename(QString name);
    void slotFileChanged();
    void autosave();
    void slotRemoveSelectedSymbols();
    void slotNewChartSubWindow();
    void slotNewTicketSubWindow();
    void showHorizontalHeaderContextMenu(QPoint pos);
    void slotSetColumnHidden(bool checked);
    void syncChooser();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // syncChooser() for the list's file at `path`, already looked up.
    void syncChooserTo(const QString &path);
    void createListChooser();
    void createActions();
    void connectSession();
    void connectActions();
    void attachOffersModel();
    void applyFilter();
    bool loadListFile(const QString &name);
    void showNotice(const QString &notice);
    bool writeListFile(const QString &name);
    QString typedNameProblem(const QString &name) const;
    void showEditor(ListNameEdit *editor, const QString &text);

    TableSession *m_session;
    WatchListFiles m_files;
    QSortFilterProxyModel *m_proxy;
    TableView *m_view;
    QComboBox *m_listChooser = nullptr;
    QLabel *m_notice = nullptr;
    QFileSystemModel *m_fileModel = nullptr;
    QPersistentModelIndex m_rootIndex;
    QStringList m_symbols;
    QString m_name;
    LinkSymbolComboBox *m_linkChooser = nullptr;
    LinkSymbol *m_linkChannel = nullptr;
    QFileSystemWatcher *m_watcher;
    QToolBar *m_toolBar = nullptr;
    QStackedWidget *m_editors = nullptr;
    ListNameEdit *m_newEdit = nullptr;
    ListNameEdit *m_saveAsEdit = nullptr;
    ListNameEdit *m_renameEdit = nullptr;
    QAction *m_showToolbar = nullptr;
    QAction *m_autosave = nullptr;
    QAction *m_new = nullptr;
    QAction *m_save = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_rename = nullptr;
    QAction *m_duplicate = nullptr;
    QAction *m_remove = nullptr;
    bool m_currentRowConnected = false;
    bool m_offersAttached = false;
};
