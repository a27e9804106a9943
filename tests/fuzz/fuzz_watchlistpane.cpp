// Any text as a watch-list pane's file of a workspace (.watchlist): the workspace's check first;
// a file it takes is read by the pane, over a session with its tables, written and read again by
// another pane to the same pane. The two panes are made once: a pane is most of the cost of an
// input (its list chooser reads the folder and the style's icons), and before each read a pane
// is set back by the file it wrote when new, which must bring back the pane it was then.

#include "FuzzSupport.h"

#include "shell/LinkSymbol.h"
#include "tables/FakeTableSession.h"
#include "tables/TableView.h"
#include "tables/WatchListWidget.h"
#include "workspace/WorkspaceFolder.h"

#include <QAction>
#include <QCryptographicHash>
#include <QHash>
#include <QHeaderView>
#include <QSettings>

namespace {

// The lists the pane may name: made once, never changed by a pane that only reads.
const QString &listFolder()
{
    static const QString folder = [] {
        const QString path = fuzz::scratch() + QStringLiteral("/watchlists");
        QDir().mkpath(path);
        fuzz::writeFile(path + QStringLiteral("/Mine"), "EUR/USD\nGBP/USD\n");
        fuzz::writeFile(path + QStringLiteral("/Metals"), "XAU/USD\n");
        return path;
    }();
    return folder;
}

// The columns as the user sees them: each one's place, width and whether it is hidden, and the
// sort. Not the header's saved bytes: it keeps the widths of hidden columns in a hash, whose
// order differs from one header to the next.
QByteArray columnsOf(const QHeaderView *header)
{
    QByteArray text;
    for (int i = 0; i < header->count(); ++i)
        text += QByteArray::number(header->visualIndex(i)) + (header->isSectionHidden(i) ? " hidden " : " ")
                + QByteArray::number(header->sectionSize(i)) + ';';
    return text + " sorted by " + QByteArray::number(header->sortIndicatorSection()) + ' '
           + QByteArray::number(int(header->sortIndicatorOrder()));
}

struct PaneState
{
    QString list;
    QStringList symbols;
    int channel = 0;
    QByteArray columns;
    bool toolbar = false;
    bool autosave = false;
    QPoint position;
    QSize size;

    bool operator==(const PaneState &o) const
    {
        return list == o.list && symbols == o.symbols && channel == o.channel && columns == o.columns
               && toolbar == o.toolbar && autosave == o.autosave && position == o.position && size == o.size;
    }
    QString text() const
    {
        return QStringLiteral("list %1 [%2] channel %3 columns %4 toolbar %5 autosave %6 at %7,%8 size %9x%10")
            .arg(list, symbols.join(QLatin1Char(',')))
            .arg(channel)
            .arg(QString::fromLatin1(columns))
            .arg(toolbar)
            .arg(autosave)
            .arg(position.x())
            .arg(position.y())
            .arg(size.width())
            .arg(size.height());
    }
};

// A pane in its frame, as a workspace opens it: its settings, then the frame's place.
struct Pane
{
    QWidget frame;
    WatchListWidget *list;

    explicit Pane(TableSession *session) : list(new WatchListWidget(session, &frame, listFolder())) {}

    void read(const QString &path)
    {
        QSettings settings(path, QSettings::IniFormat);
        list->readSettings(settings);
        list->readWindowSettings(settings);
    }

    PaneState state() const
    {
        PaneState s;
        s.list = list->currentListName();
        s.symbols = list->symbols();
        s.channel = list->linkSymbol()->channel();
        s.columns = columnsOf(list->tableView()->horizontalHeader());
        s.toolbar = list->showToolbarAction()->isChecked();
        s.autosave = list->autosaveAction()->isChecked();
        s.position = frame.pos();
        s.size = frame.size();
        return s;
    }
};

// What every input shares: the session, the two panes, the folder of the files and the file a
// new pane writes, with the state it stands for.
struct World
{
    FakeTableSession session;
    Pane first{&session};
    Pane second{&session};
    QString folder;
    QString fresh;
    PaneState state;
    // The pane each file the first pane wrote read back to, by the file's digest: a file
    // written again is checked and read by the second pane once, not at each input that
    // gives it (both are the same for the same bytes, the second pane being set back first).
    QHash<QByteArray, PaneState> readBack;

    World()
    {
        session.setTablesLoaded();
        folder = fuzz::scratch() + QStringLiteral("/workspace");
        QDir().mkpath(folder);
        QString error;
        fuzz::check(first.list->writeToWorkspace(folder, QStringLiteral("000"), &error), "a new pane cannot be written",
                    error);
        fresh = folder + QStringLiteral("/000.watchlist");
        const QString problem = WorkspaceFolder::unreadable(fresh);
        fuzz::check(problem.isEmpty(), "a new pane's file is refused", problem);
        state = first.state();
        fuzz::check(second.state() == state, "two new panes differ",
                    [&] { return state.text() + "\n----\n" + second.state().text(); });
    }

    // The pane as it was new, then the file.
    PaneState read(Pane &pane, const QString &path)
    {
        pane.read(fresh);
        fuzz::check(pane.state() == state, "a pane set back by its first file is another pane",
                    [&] { return state.text() + QStringLiteral("\n----\n") + pane.state().text(); });
        pane.read(path);
        return pane.state();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::application();
    fuzz::settle();
    listFolder();
    static World *world = new World;
    const QByteArray text = fuzz::bytes(data, size);
    const QString &folder = world->folder;
    const QString path = folder + QStringLiteral("/003.watchlist");
    fuzz::check(fuzz::rewriteFile(path, text), "no scratch file");
    const QString problem = WorkspaceFolder::unreadable(path);
    if (!problem.isEmpty()) {
        fuzz::check(fuzz::readFile(path) == text, "a refused pane file was changed", problem);
        return 0;
    }
    const PaneState read = world->read(world->first, path);
    const QString saved = folder + QStringLiteral("/004.watchlist");
    // Written as into a new workspace folder.
    QFile::remove(saved);
    QString error;
    fuzz::check(world->first.list->writeToWorkspace(folder, QStringLiteral("004"), &error),
                "a pane read cannot be written", error);
    fuzz::check(fuzz::newStamp(saved), "the pane's file has no time");
    fuzz::check(fuzz::readFile(path) == text, "reading a pane file changed it");
    const QByteArray digest = QCryptographicHash::hash(fuzz::readFile(saved), QCryptographicHash::Sha1);
    auto known = world->readBack.constFind(digest);
    if (known == world->readBack.constEnd()) {
        const QString again = WorkspaceFolder::unreadable(saved);
        fuzz::check(again.isEmpty(), "the program's own pane file is refused", again);
        const PaneState back = world->read(world->second, saved);
        if (world->readBack.size() >= 100000)
            world->readBack.clear();
        known = world->readBack.insert(digest, back);
    }
    const PaneState &back = known.value();
    fuzz::check(back == read, "a pane file written and read again is another pane",
                read.text() + QStringLiteral("\n----\n") + back.text());
    return 0;
}
