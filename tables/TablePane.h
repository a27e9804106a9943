#pragma once

#include "tables/EditDialogOpener.h"

#include <QModelIndex>
#include <QWidget>

class QAbstractItemModel;
class QMenu;
class QSortFilterProxyModel;
class TableSession;
class TableView;

// What the broker table panes share: a TableView on a proxy over one of the session's
// models, re-prepared (columns hidden, sorted, sized, moved) on every tablesLoaded() so the
// user's column changes last until the next login, and a context menu built by a function
// tests can call.
class TablePane : public QWidget
{
    Q_OBJECT

public:
    TableSession *session() const { return m_session; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    TableView *tableView() const { return m_view; }

    // The context menu for a position in the view's viewport; null when it would be empty.
    // The caller owns it.
    QMenu *createContextMenu(const QPoint &viewportPos);
    // The context menu for a row of the source model; null for panes without a menu.
    virtual QMenu *createContextMenuFor(const QModelIndex &sourceIndex);

    // Opens the edit dialogs the menu offers; without one those entries do nothing.
    void setEditDialogOpener(EditDialogOpener opener) { m_editDialogOpener = std::move(opener); }

public slots:
    void tablesLoaded();
    void hideColumns();
    void updateWindowTitle();

protected:
    TablePane(TableSession *session, QWidget *parent);

    // Construction steps 2 to 7; subclasses call it from their constructor.
    void setUpTable(QSortFilterProxyModel *proxy, QAbstractItemModel *source);
    // Construction steps 6 to 8, once the delegates are installed: prepare now when the
    // tables are loaded, follow the session, set the title.
    void finishSetUp();
    // The window title; counted titles take the proxy's row count.
    virtual QString windowTitleText() const = 0;
    virtual bool countedTitle() const { return false; }
    QAbstractItemModel *sourceModel() const { return m_source; }

    virtual QList<int> hiddenColumns() const = 0;
    // Sort, widths, delegates created per load, and column moves.
    virtual void prepareColumns() = 0;
    virtual bool reattachModel() const { return true; }

    int dateWidth() const;
    int rateWidth() const;
    // The index of the source model under a viewport position, invalid over empty space.
    QModelIndex sourceIndexAt(const QPoint &viewportPos) const;

    void contextMenuEvent(QContextMenuEvent *event) override;
    void openEditDialog(EditDialog kind, const QString &id, const QString &accountId);

private:
    EditDialogOpener m_editDialogOpener;
    TableSession *m_session;
    QAbstractItemModel *m_source = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    TableView *m_view = nullptr;
};
