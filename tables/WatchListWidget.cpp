/*
 * Shows the quotes of one named watch list and edits that list. m_symbols holds the list in memory
 * and m_name its file: loadListFile reads the file, setFilename moves the file watch and the
 * chooser to it, and applyFilter turns the symbols into the filter of m_proxy, which stands
 * between the offers model and the view. Edits change m_symbols, then the filter, then the file
 * through autosave or an explicit save. The offers model is attached only once the session's
 * tables are loaded, so list and filter are ready before there are rows. With an empty m_name,
 * autosave and Save write nothing.
 */
#include "tables/WatchListWidget.h"

#include "shell/IniEdit.h"
#include "marketdata/DataFeed.h"

#include "shell/AutoAltKeyAccelerator.h"
#include "shell/LinkSymbol.h"
#include "shell/LinkSymbolComboBox.h"
#include "shell/RemovalNotice.h"
#include "shell/StoredStateCheck.h"
#include "tables/ListNameEdit.h"
#include "tables/OfferTableProxyModel.h"
#include "tables/TableSession.h"
#include "tables/TableView.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Marks a linked symbol as one of this table's own feed: slotSetInstrument sends symbols with it,
// and setInstrument ignores those of another feed.
const QString brokerFeed = fx::brokerDataFeed();

QString defaultListName()
{
    return QStringLiteral("Default");
}

// Column numbers of the offers model that the pane hides when the model is attached and after each
// reset; the header menu leaves them out, so it offers no way to show them.
const QList<int> &designHiddenColumns()
{
    static const QList<int> columns{0, 2, 7, 9, 10, 13, 16, 17, 18, 20};
    return columns;
}

} // namespace

// The order of the steps matters. Folder and read guard are set before createListChooser, which
// already loads a list, and that load needs the proxy, the watcher and the notice label. The
// actions must exist before the flyout menu takes them, and the toolbar before connectActions ties
// it to Show Toolbar.
WatchListWidget::WatchListWidget(TableSession *session, QWidget *parent, const QString &folder,
                                 WatchListFiles::ReadGuard readGuard)
    : QWidget(parent)
    , m_session(session)
    , m_proxy(new QSortFilterProxyModel(this))
    , m_view(new TableView(this))
    , m_watcher(new QFileSystemWatcher(this))
{
    QString listFolder = folder;
    if (listFolder.isEmpty())
        listFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/watchlists");
    // The folder has to exist before createListChooser lists it and perhaps writes the default
    // list into it.
    QDir().mkpath(listFolder);
    m_files.setFolder(listFolder);
    m_files.setReadGuard(std::move(readGuard));

    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &WatchListWidget::slotFileChanged);

    // Column 1 holds the instrument name. The filter, the default sort, selectedSymbols and the
    // symbol link all rely on that number.
    m_proxy->setFilterKeyColumn(1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);

    // Created ahead of the list chooser because loading the first list calls showNotice. The
    // listError signal sent then finds no receiver, as nobody can have connected during
    // construction, but the text stays readable through notice().
    m_notice = new QLabel(this);
    // A notice quotes list names, which are file names; plain text keeps one that looks like
    // markup from being rendered as such.
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setContentsMargins(4, 2, 4, 2);
    m_notice->hide();
    createListChooser();
    createActions();

    auto *flyout = new QToolButton(this);
    const QString flyoutIcon = QStringLiteral(":/icons/toolbar_flyout.svg");
    if (QFile::exists(flyoutIcon))
        flyout->setIcon(QIcon(flyoutIcon));
    else
        flyout->setText(QStringLiteral("..."));
    flyout->setPopupMode(QToolButton::InstantPopup);
    auto *flyoutMenu = new QMenu(flyout);
    flyoutMenu->addAction(m_new);
    flyoutMenu->addAction(m_save);
    flyoutMenu->addAction(m_saveAs);
    flyoutMenu->addSeparator();
    flyoutMenu->addAction(m_rename);
    flyoutMenu->addAction(m_duplicate);
    flyoutMenu->addSeparator();
    flyoutMenu->addAction(m_remove);
    flyoutMenu->addSeparator();
    flyoutMenu->addAction(m_autosave);
    flyoutMenu->addAction(m_showToolbar);
    flyout->setMenu(flyoutMenu);

    m_linkChooser = new LinkSymbolComboBox(this);
    // The chooser supplies the link channel. It carries symbols both ways: activate brings one in
    // to setInstrument, and slotSetInstrument sends the current row's out.
    m_linkChannel = m_linkChooser->linkSymbol();
    m_linkChooser->setSizePolicy(m_linkChooser->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    connect(m_linkChannel, &LinkSymbol::activate, this, &WatchListWidget::setInstrument);

    m_toolBar = new QToolBar(this);
    m_toolBar->addWidget(m_linkChooser);
    m_toolBar->addWidget(m_listChooser);
    auto *spacer = new QWidget(m_toolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_toolBar->addWidget(spacer);
    m_toolBar->addWidget(flyout);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_notice);

    m_view->setAlternatingRowColors(true);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(1, Qt::AscendingOrder);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setAcceptDrops(true);
    m_view->verticalHeader()->hide();
    m_view->setDragEnabled(true);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &WatchListWidget::showHorizontalHeaderContextMenu);
    OfferTableProxyModel::installRateDelegates(m_view);
    layout->addWidget(m_view);

    setWindowTitle();
    // Comes after the view and the link channel are set up: when the tables are already loaded,
    // this attaches the offers model at once, and a change of row then uses m_linkChannel.
    connectSession();
    connectActions();

    m_editors = new QStackedWidget(this);
    m_newEdit = new ListNameEdit(m_editors);
    m_newEdit->setLabelText(tr("New List Name"));
    m_saveAsEdit = new ListNameEdit(m_editors);
    m_saveAsEdit->setLabelText(tr("Save List As"));
    m_renameEdit = new ListNameEdit(m_editors);
    m_renameEdit->setLabelText(tr("Rename List"));
    // Shared by the three editors: an empty result accepts the name, any other text is the
    // problem. The slots behind the editors check again, since they can be called without them.
    const auto validator = [this](const QString &name) { return typedNameProblem(name); };
    for (ListNameEdit *editor : {m_newEdit, m_saveAsEdit, m_renameEdit}) {
        editor->setValidator(validator);
        m_editors->addWidget(editor);
        // Passes the signal's flag to the whole stack, so closing one editor hides the editor area
        // and not just its page.
        connect(editor, &ListNameEdit::signalClose, m_editors, &QWidget::setHidden);
    }
    connect(m_newEdit, &ListNameEdit::accepted, this, &WatchListWidget::newList);
    connect(m_saveAsEdit, &ListNameEdit::accepted, this, &WatchListWidget::saveListAs);
    connect(m_renameEdit, &ListNameEdit::accepted, this, &WatchListWidget::renameList);
    m_editors->hide();
    layout->addWidget(m_editors);
}

QSize WatchListWidget::sizeHint() const
{
    return QSize(500, 400);
}

void WatchListWidget::createListChooser()
{
    m_fileModel = new QFileSystemModel(this);
    m_fileModel->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    // Persistent, because the model goes on inserting rows in the background and a plain index
    // could go stale.
    m_rootIndex = QPersistentModelIndex(m_fileModel->setRootPath(m_files.folder()));
    m_listChooser = new QComboBox(this);
    m_listChooser->setModel(m_fileModel);
    m_listChooser->setRootModelIndex(m_rootIndex);
    m_listChooser->setCurrentIndex(-1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    policy.setHorizontalStretch(1);
    m_listChooser->setSizePolicy(policy);
    // Only the user's choice loads a list: the file model fills in the background and would
    // otherwise pick a list of its own when its first rows arrive.
    connect(m_listChooser, QOverload<int>::of(&QComboBox::activated), this, &WatchListWidget::loadWatchlist);
    connect(m_fileModel, &QFileSystemModel::directoryLoaded, this, &WatchListWidget::syncChooser);
    connect(m_fileModel, &QAbstractItemModel::rowsInserted, this, &WatchListWidget::syncChooser);

    // The first list that can be read; one that cannot is skipped, never left to show
    // every instrument.
    const QStringList names = m_files.listNames();
    // Stops at the first success; the fallback below runs only when no file could be loaded.
    for (const QString &name : names)
        if (loadListFile(name))
            return;
    // The fallback shows a single instrument. It becomes the "Default" file only when the folder
    // holds no list at all; where lists exist but none can be read, no file is written and m_name
    // stays empty, so autosave writes nothing either.
    m_symbols = QStringList{QStringLiteral("EUR/USD")};
    applyFilter();
    if (names.isEmpty() && writeListFile(defaultListName()))
        setList(defaultListName());
}

void WatchListWidget::createActions()
{
    m_showToolbar = new QAction(tr("Show Toolbar"), this);
    m_showToolbar->setCheckable(true);
    m_showToolbar->setChecked(true);
    m_showToolbar->setShortcut(QKeySequence(Qt::CTRL + Qt::Key_K));
    // Added to the widget itself so that the shortcut works while the toolbar is hidden. The
    // flyout with this entry sits on that toolbar and is out of reach then.
    addAction(m_showToolbar);
    m_autosave = new QAction(tr("Autosave"), this);
    m_autosave->setCheckable(true);
    m_autosave->setChecked(true);
    m_new = new QAction(tr("New"), this);
    m_save = new QAction(tr("Save"), this);
    m_saveAs = new QAction(tr("Save As"), this);
    m_rename = new QAction(tr("Rename"), this);
    m_duplicate = new QAction(tr("Duplicate"), this);
    m_remove = new QAction(tr("Remove"), this);
}

void WatchListWidget::connectActions()
{
    connect(m_showToolbar, &QAction::toggled, m_toolBar, &QWidget::setVisible);
    connect(m_new, &QAction::triggered, this, &WatchListWidget::showNewListEdit);
    connect(m_save, &QAction::triggered, this, &WatchListWidget::saveList);
    connect(m_saveAs, &QAction::triggered, this, &WatchListWidget::showSaveAsEdit);
    connect(m_rename, &QAction::triggered, this, &WatchListWidget::showRenameEdit);
    connect(m_duplicate, &QAction::triggered, this, &WatchListWidget::duplicateList);
    connect(m_remove, &QAction::triggered, this, &WatchListWidget::removeList);
}

void WatchListWidget::connectSession()
{
    setWindowTitle();
    if (!m_session)
        return;
    // Tables that are loaded already send no signal for this pane, so the slot is called by hand;
    // later loads arrive through the connection below.
    if (m_session->areTablesLoaded())
        tabledLoaded();
    connect(m_session, &TableSession::updateSessionStatusChanged, this, &WatchListWidget::sessionStatusChanged);
    connect(m_session, &TableSession::tablesLoaded, this, &WatchListWidget::tabledLoaded);
}

void WatchListWidget::tabledLoaded()
{
    // Must run before the selection model is asked for, because a view without a model has none.
    // The unique connection below keeps a second tablesLoaded from making one row change reach the
    // slot twice.
    attachOffersModel();
    // setModel gives the view a new selection model: follow the current row there.
    if (QItemSelectionModel *selection = m_view->selectionModel())
        connect(selection, &QItemSelectionModel::currentRowChanged, this, &WatchListWidget::slotSetInstrument,
                Qt::UniqueConnection);
}

void WatchListWidget::attachOffersModel()
{
    // Without a session or its offers model the view stays without a model, and a later
    // tablesLoaded tries again.
    OfferTableProxyModel *offers = m_session ? m_session->offerTableModel() : nullptr;
    if (!offers)
        return;
    m_proxy->setSourceModel(offers);
    m_view->setModel(m_proxy);
    QHeaderView *header = m_view->horizontalHeader();
    m_view->setSortingEnabled(true);
    // Sorts by instrument again but keeps the direction that the header shows.
    m_view->sortByColumn(1, header->sortIndicatorOrder());
    m_proxy->setDynamicSortFilter(true);
    hideColumns();
    // Hides the columns anew after each reset of the offers model; the unique flag allows this
    // method to run more than once.
    connect(offers, &QAbstractItemModel::modelReset, this, &WatchListWidget::hideColumns, Qt::UniqueConnection);
    // Ends the constructor's ResizeToContents mode, under which neither the user nor
    // setColumnWidth below could set a width.
    header->setSectionResizeMode(QHeaderView::Interactive);
    m_view->resizeColumnsToContents();
    // Columns 3 to 6 get one width from a sample text, not from their present contents. This has
    // to follow resizeColumnsToContents, which would overwrite it.
    const int rateWidth = m_view->fontMetrics().horizontalAdvance(QStringLiteral("mmm.mmmm"));
    for (int column = 3; column <= 6; ++column)
        m_view->setColumnWidth(column, rateWidth);
    // Places columns 23, 24 and 22 side by side at positions 5, 6 and 7. The visual index is asked
    // for before each move because the earlier moves shift the rest: starting from the natural
    // order, column 22 stands at position 24 by the time it is moved. Where the three are in place
    // already, the moves change nothing.
    header->moveSection(header->visualIndex(23), 5);
    header->moveSection(header->visualIndex(24), 6);
    header->moveSection(header->visualIndex(22), 7);
    m_offersAttached = true;
}

void WatchListWidget::hideColumns()
{
    for (int column : designHiddenColumns())
        m_view->setColumnHidden(column, true);
}

void WatchListWidget::applyFilter()
{
    m_proxy->setFilterRegExp(QRegExp(WatchListFiles::filterPattern(m_symbols), Qt::CaseInsensitive));
}

bool WatchListWidget::loadListFile(const QString &name)
{
    if (name.isEmpty())
        return false;
    QStringList symbols;
    QString notice;
    // Reading comes first, so a list that cannot be read leaves the current name, symbols, filter
    // and notice as they were.
    if (!m_files.read(name, &symbols, &notice))
        return false;
    // Names the list, watches its file and shows it in the chooser.
    setFilename(name);
    m_symbols = symbols;
    applyFilter();
    setWindowTitle();
    // Also called with an empty text, which hides the notice of the list shown before.
    showNotice(notice);
    return true;
}

QString WatchListWidget::notice() const
{
    return m_notice->text();
}

void WatchListWidget::showNotice(const QString &notice)
{
    m_notice->setText(notice);
    m_notice->setVisible(!notice.isEmpty());
    if (!notice.isEmpty())
        emit listError(notice);
}

bool WatchListWidget::writeListFile(const QString &name)
{
    // Writes m_symbols whatever the name, so callers put the wanted symbols there first. On
    // failure the current name and its watch stay.
    if (!m_files.write(name, m_symbols)) {
        emit listError(tr("The watch list \"%1\" could not be written.").arg(name));
        return false;
    }
    // Needed even when the name is unchanged: it renews the watch on the file as it stands after
    // the write.
    setFilename(name);
    return true;
}

void WatchListWidget::setList(QString name)
{
    // Changes which file is current without reading it: m_symbols is left alone. The callers use
    // it after they have written, renamed or copied the file.
    setFilename(name);
    syncChooser();
    setWindowTitle();
}

void WatchListWidget::syncChooser()
{
    if (m_name.isEmpty())
        return;
    syncChooserTo(m_files.pathOf(m_name));
}

void WatchListWidget::syncChooserTo(const QString &path)
{
    if (m_name.isEmpty())
        return;
    const QModelIndex index = m_fileModel->index(path);
    // The index is invalid until the file model knows the file, and the chooser lists only direct
    // children of its root. Returning is enough, because directoryLoaded and rowsInserted bring
    // syncChooser back.
    if (!index.isValid() || index.parent() != QModelIndex(m_rootIndex))
        return;
    if (m_listChooser->currentIndex() != index.row()) {
        // The user chose nothing here, so the combo box sends no index signals for it. The former
        // blocking state is put back, not simply switched off.
        const bool blocked = m_listChooser->blockSignals(true);
        m_listChooser->setCurrentIndex(index.row());
        m_listChooser->blockSignals(blocked);
        setWindowTitle();
    }
}

void WatchListWidget::setFilename(QString name)
{
    // Where a name leads is looked up once: each look-up resolves the path through the file
    // system, twice.
    const QString path = m_files.pathOf(name);
    // The old watch goes even when the name stays the same, and the path is then watched afresh
    // below; this is how a replaced file gets its watch back. After a rename the old name still
    // yields a path, since pathOf accepts names without a file, so its watch can be dropped too.
    if (!m_name.isEmpty()) {
        const QString previous = m_name == name ? path : m_files.pathOf(m_name);
        if (!previous.isEmpty() && m_watcher->files().contains(previous))
            m_watcher->removePath(previous);
    }
    m_name = name;
    // Only an existing file can be watched. An empty name yields an empty path, so clearing the
    // name leaves no list watched.
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_watcher->addPath(path);
    // Until the folder is read the chooser shows the list's name, never the file system's root.
    if (m_listChooser) {
        m_listChooser->setPlaceholderText(name);
        syncChooserTo(path);
    }
}

QStringList WatchListWidget::watchedFiles() const
{
    return m_watcher->files();
}

void WatchListWidget::slotFileChanged()
{
    if (m_name.isEmpty())
        return;
    // Editors that save by replacing the file end the watch on the old one; watch the new.
    if (!loadListFile(m_name)) {
        const QString path = m_files.pathOf(m_name);
        if (!path.isEmpty() && QFileInfo::exists(path) && !m_watcher->files().contains(path))
            m_watcher->addPath(path);
    }
}

void WatchListWidget::loadWatchlist(int row)
{
    if (row < 0)
        return;
    // Rows are counted under the list folder, so the folder's index has to be the parent; without
    // it the row would be looked up at the top of the file system.
    const QString name = m_fileModel->fileName(m_fileModel->index(row, 0, m_rootIndex));
    if (WatchListFiles::isSafeFileName(name))
        loadListFile(name);
}

QString WatchListWidget::typedNameProblem(const QString &name) const
{
    if (!WatchListFiles::isValidTypedName(name))
        return tr("A list name must not be empty nor hold any of \\ . / : * ? \" < > | [ ].");
    return QString();
}

void WatchListWidget::newList(QString name)
{
    const QString problem = typedNameProblem(name);
    if (!problem.isEmpty()) {
        emit listError(problem);
        return;
    }
    // An existing list is not overwritten: with "Majors" taken the new list becomes "Majors (2)".
    const QString unique = m_files.uniqueName(name);
    m_symbols.clear();
    applyFilter();
    if (writeListFile(unique))
        setList(unique);
}

void WatchListWidget::saveList()
{
    if (!m_name.isEmpty())
        writeListFile(m_name);
}

void WatchListWidget::saveListAs(QString name)
{
    const QString problem = typedNameProblem(name);
    if (!problem.isEmpty()) {
        emit listError(problem);
        return;
    }
    // Saving under the current name overwrites that file; any other name that is taken gets a
    // number instead.
    const QString unique = name == m_name ? name : m_files.uniqueName(name);
    // The new name becomes current only once the list is written there.
    if (writeListFile(unique))
        setList(unique);
}

void WatchListWidget::renameList(QString newName)
{
    // An unchanged name has to stop here, because uniqueName would find the list's own file and
    // make "Majors" into "Majors (2)".
    if (newName.isEmpty() || m_name.isEmpty() || newName == m_name)
        return;
    const QString problem = typedNameProblem(newName);
    if (!problem.isEmpty()) {
        emit listError(problem);
        return;
    }
    const QString target = m_files.uniqueName(newName);
    // The file moves first and the name follows only on success, so m_name goes on naming the
    // existing file when the rename fails.
    if (m_files.rename(m_name, target))
        setList(target);
    else
        emit listError(tr("The watch list \"%1\" could not be renamed.").arg(m_name));
}

void WatchListWidget::duplicateList()
{
    if (m_name.isEmpty())
        return;
    // The time in the name and uniqueName behind it give copy a free target.
    const QString copyName = m_files.duplicateName(m_name, QDateTime::currentDateTime());
    // Copies the file and not m_symbols, so changes that have not been saved are not in the copy.
    // The copy becomes the current list.
    if (m_files.copy(m_name, copyName))
        setList(copyName);
    else
        emit listError(tr("The watch list \"%1\" could not be copied.").arg(m_name));
}

void WatchListWidget::removeList()
{
    if (m_name.isEmpty())
        return;
    // At one click and without a question, so to the trash, whence Undo on the status bar
    // brings it back.
    QString error;
    const RecoverableRemoval::Removed removed = m_files.remove(m_name, &error);
    if (!removed.isValid()) {
        emit listError(tr("The watch list \"%1\" could not be removed: %2").arg(m_name, error));
        return;
    }
    // Clears the name and the watch but leaves the symbols on screen. With no name, autosave
    // cannot write the removed file again, and a late change signal for it is ignored by
    // slotFileChanged.
    setFilename(QString());
    RemovalNotice::report(this, removed);
}

void WatchListWidget::autosave()
{
    // Called after a drop or a removal of symbols; a write that fails is reported by
    // writeListFile.
    if (m_autosave->isChecked() && !m_name.isEmpty())
        writeListFile(m_name);
}

void WatchListWidget::showEditor(ListNameEdit *editor, const QString &text)
{
    editor->setText(text);
    editor->show();
    m_editors->setCurrentWidget(editor);
    m_editors->show();
    // Focus goes last, when the stack is visible and shows this editor, so the user can type the
    // name at once.
    editor->lineEdit()->setFocus();
}

void WatchListWidget::showNewListEdit()
{
    showEditor(m_newEdit, QString());
}

void WatchListWidget::showRenameEdit()
{
    showEditor(m_renameEdit, m_name);
}

void WatchListWidget::showSaveAsEdit()
{
    showEditor(m_saveAsEdit, m_name);
}

bool WatchListWidget::addDroppedText(const QString &text)
{
    bool added = false;
    bool full = false;
    // Case-folded because the filter ignores case: "eur/usd" is already present when the list
    // holds "EUR/USD". The set also spares a search through up to 5000 symbols for each dropped
    // line.
    QSet<QString> present;
    for (const QString &symbol : qAsConst(m_symbols))
        present.insert(symbol.toCaseFolded());
    for (const QString &line : OfferTableProxyModel::splitLines(text)) {
        // The first symbol of each line, within a list's bounds.
        const QStringList parts =
            WatchListFiles::boundedSymbols(line.left(WatchListFiles::maxSymbolLength + 1), m_name, nullptr);
        // Each line is clipped to 65 characters, one more than a symbol may have. A first entry of
        // 64 passes, while a longer one still measures 65 and is dropped whole instead of being
        // added in shortened form. Blank lines end here too.
        if (parts.isEmpty())
            continue;
        const QString symbol = parts.first();
        if (present.contains(symbol.toCaseFolded()))
            continue;
        // Tested after the duplicate check, so dropping symbols that a full list already holds
        // raises no notice.
        if (m_symbols.size() >= WatchListFiles::maxSymbols) {
            full = true;
            break;
        }
        present.insert(symbol.toCaseFolded());
        m_symbols.append(symbol);
        added = true;
    }
    // Symbols added before the bound was reached stay in the list; the notice speaks only of the
    // rest.
    if (full)
        showNotice(tr("The watch list \"%1\" holds as many symbols as a list can show (%2): no more were added.")
                       .arg(m_name)
                       .arg(WatchListFiles::maxSymbols));
    if (added)
        applyFilter();
    autosave();
    // dropEvent accepts the drop only on true, so one that brings nothing new is not accepted.
    return added;
}

void WatchListWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
        event->acceptProposedAction();
}

void WatchListWidget::dropEvent(QDropEvent *event)
{
    if (addDroppedText(event->mimeData()->text()))
        event->acceptProposedAction();
}

QStringList WatchListWidget::selectedSymbols() const
{
    QStringList symbols;
    // There is no selection model until the offers model has been attached.
    if (!m_view->selectionModel())
        return symbols;
    QList<int> rows;
    // A row with several selected cells appears here once per cell, and its number is kept once.
    for (const QModelIndex &index : m_view->selectionModel()->selectedIndexes()) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    // The selection comes in no promised order; sorting gives the symbols from top to bottom as
    // the view shows them.
    std::sort(rows.begin(), rows.end());
    for (int row : qAsConst(rows))
        symbols << m_proxy->index(row, 1).data(Qt::DisplayRole).toString();
    return symbols;
}

void WatchListWidget::slotRemoveSelectedSymbols()
{
    // The symbols are collected in full before the loop starts, and the filter changes only after
    // it, so no row shifts while the selection is being read.
    for (const QString &symbol : selectedSymbols())
        m_symbols.removeAll(symbol);
    applyFilter();
    autosave();
}

QMenu *WatchListWidget::createContextMenu(const QPoint &viewportPos)
{
    // No menu away from a row. The result belongs to the caller; the widget is only its parent.
    if (!m_view->indexAt(viewportPos).isValid())
        return nullptr;
    auto *menu = new QMenu(this);
    connect(menu->addAction(tr("Remove")), &QAction::triggered, this, &WatchListWidget::slotRemoveSelectedSymbols);
    menu->addSeparator();
    connect(menu->addAction(tr("Show Chart")), &QAction::triggered, this, &WatchListWidget::slotNewChartSubWindow);
    connect(menu->addAction(tr("Show Ticket")), &QAction::triggered, this, &WatchListWidget::slotNewTicketSubWindow);
    return menu;
}

void WatchListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The event's position refers to this widget, so it is carried over to the viewport through
    // global coordinates. Clicks on the toolbar or the header fall outside the viewport and get no
    // menu here.
    const QPoint viewportPos = m_view->viewport()->mapFromGlobal(event->globalPos());
    if (!m_view->viewport()->rect().contains(viewportPos))
        return;
    // Deletes the menu when the method returns, so menus do not pile up as children of the widget.
    QScopedPointer<QMenu> menu(createContextMenu(viewportPos));
    if (!menu)
        return;
    AutoAltKeyAccelerator::assignAccelerators(menu.data());
    menu->exec(event->globalPos());
}

void WatchListWidget::slotNewChartSubWindow()
{
    emit newChartRequested(selectedSymbols());
}

void WatchListWidget::slotNewTicketSubWindow()
{
    emit newTicketRequested(selectedSymbols());
}

void WatchListWidget::showHorizontalHeaderContextMenu(QPoint pos)
{
    QAbstractItemModel *model = m_view->model();
    if (!model)
        return;
    QMenu menu(this);
    for (int column = 0; column < model->columnCount(); ++column) {
        if (designHiddenColumns().contains(column))
            continue;
        QAction *action = menu.addAction(model->headerData(column, Qt::Horizontal).toString());
        // The slot learns the column from the action's data, since one slot serves all the
        // entries.
        action->setData(column);
        action->setCheckable(true);
        action->setChecked(!m_view->isColumnHidden(column));
        // Connected after setChecked, so putting in the current state does not fire the slot.
        connect(action, &QAction::toggled, this, &WatchListWidget::slotSetColumnHidden);
    }
    menu.exec(m_view->mapToGlobal(pos));
}

void WatchListWidget::slotSetColumnHidden(bool checked)
{
    // A tick means shown, hence the negation. The column comes from the sending action, so a
    // direct call does nothing.
    if (auto *action = qobject_cast<QAction *>(sender()))
        m_view->setColumnHidden(action->data().toInt(), !checked);
}

void WatchListWidget::slotSetInstrument(QModelIndex index)
{
    if (!index.isValid())
        return;
    // The index may lie in any column of the row; the symbol is read from column 1 of the proxy,
    // whose rows are those of the view.
    const QString symbol = m_proxy->index(index.row(), 1).data(Qt::DisplayRole).toString();
    m_linkChannel->setSymbol(fx::ChartSymbol(symbol, brokerFeed));
}

void WatchListWidget::setInstrument(fx::ChartSymbol symbol)
{
    if (symbol.dataFeed != brokerFeed || !m_session || !m_session->offerTableModel())
        return;
    OfferTableProxyModel *offers = m_session->offerTableModel();
    const QPersistentModelIndex row = offers->findRowByInstrument(symbol.symbol);
    // The proxy maps only indexes of its own source model, and before the tables are attached the
    // offers model is not that source.
    if (!row.isValid() || m_proxy->sourceModel() != offers)
        return;
    // Invalid when the filter hides the instrument: a linked symbol outside this list leaves the
    // current row alone.
    const QModelIndex shown = m_proxy->mapFromSource(offers->index(row.row(), 1));
    if (shown.isValid())
        m_view->setCurrentIndex(shown);
}

void WatchListWidget::setWindowTitle(const QString &text)
{
    if (!text.isEmpty()) {
        // The qualified call reaches Qt's own method; unqualified, it would call this overload
        // again without end.
        QWidget::setWindowTitle(text);
        return;
    }
    // The chooser fills in the background; the current list's name is what it will show.
    QString list = m_name;
    if (list.isEmpty() && m_listChooser && m_listChooser->currentIndex() >= 0)
        list = m_listChooser->currentText();
    // A connected session with the list "Default" gives "Watchlist - Default"; without a session
    // or connection it is "Watchlist - Default (Offline)".
    if (m_session && m_session->isConnected())
        QWidget::setWindowTitle(tr("%1 - %2").arg(tr("Watchlist"), list));
    else
        QWidget::setWindowTitle(tr("%1 - %2 (%3)").arg(tr("Watchlist"), list, tr("Offline")));
}

void WatchListWidget::setWindowTitle()
{
    setWindowTitle(QString());
}

void WatchListWidget::sessionStatusChanged(hvdata::session::SessionState)
{
    setWindowTitle();
}

bool WatchListWidget::writeToWorkspace(QString workspacePath, QString *error)
{
    // The empty prefix makes the file name just ".watchlist" inside the workspace folder.
    return writeToWorkspace(workspacePath, QString(), error);
}

bool WatchListWidget::writeToWorkspace(QString workspacePath, QString prefix, QString *error)
{
    IniEdit file(QStringLiteral("%1/%2.watchlist").arg(workspacePath, prefix));
    QSettings &settings = *file.settings();
    settings.beginGroup(QStringLiteral("watchlist"));
    // Only the name is stored, not the symbols, so restoring the workspace reads the list from its
    // own file again. The keys written here are those that readSettings and readWindowSettings
    // look up.
    settings.setValue(QStringLiteral("filename"), m_name);
    settings.setValue(QStringLiteral("symbolLink"), m_linkChannel->channel());
    settings.setValue(QStringLiteral("columns"), m_view->horizontalHeader()->saveState());
    settings.endGroup();
    settings.beginGroup(QStringLiteral("window"));
    // Position and size are those of the parent that frames the pane, as readWindowSettings
    // restores them there; without a parent the pane's own are stored.
    QWidget *frame = parentWidget() ? parentWidget() : this;
    settings.setValue(QStringLiteral("pos"), frame->pos());
    settings.setValue(QStringLiteral("size"), frame->size());
    settings.endGroup();
    settings.setValue(QStringLiteral("toolbar"), m_showToolbar->isChecked());
    settings.setValue(QStringLiteral("autosave"), m_autosave->isChecked());
    const FileWriteResult written = file.commit();
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

QString WatchListWidget::readSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("watchlist"));
    const QString name = settings.value(QStringLiteral("filename")).toString();
    // A workspace file may come from anywhere: only a plain name inside the list folder loads.
    if (WatchListFiles::isSafeFileName(name))
        loadListFile(name);
    bool ok = false;
    // ok is false when the key is missing or no number, and the link channel then keeps its
    // present setting.
    const int channel = settings.value(QStringLiteral("symbolLink")).toInt(&ok);
    if (ok)
        m_linkChannel->setChannel(channel);
    const QByteArray columns = settings.value(QStringLiteral("columns")).toByteArray();
    QString notice;
    if (!columns.isEmpty()) {
        const QString where = tr("\"columns\" of %1").arg(QDir::toNativeSeparators(settings.fileName()));
        // Before the tables load the view has no columns to hold the state against.
        const int count = m_view->model() ? m_view->horizontalHeader()->count() : -1;
        // An empty notice means the stored state passed the check and may be applied; otherwise
        // the header keeps its layout and the text goes back to the caller. The count is -1 while
        // the view has no model.
        notice = StoredStateCheck::notice(StoredStateCheck::Header, where, columns, count);
        if (notice.isEmpty())
            m_view->horizontalHeader()->restoreState(columns);
    }
    settings.endGroup();
    const bool toolbar = settings.value(QStringLiteral("toolbar"), true).toBool();
    m_showToolbar->setChecked(toolbar);
    // Set directly as well, because the action emits toggled only when its state changes.
    m_toolBar->setVisible(toolbar);
    m_autosave->setChecked(settings.value(QStringLiteral("autosave"), true).toBool());
    return notice;
}

void WatchListWidget::readWindowSettings(QSettings &settings)
{
    settings.beginGroup(QStringLiteral("window"));
    // A file without these keys puts the frame at 0, 0 with a size of 640 by 480.
    const QPoint pos = settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint();
    const QSize size = settings.value(QStringLiteral("size"), QSize(640, 480)).toSize();
    settings.endGroup();
    // Without a parent the stored values are read but not applied.
    if (QWidget *frame = parentWidget()) {
        frame->move(pos);
        frame->resize(size);
    }
}
