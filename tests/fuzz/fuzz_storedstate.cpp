// Any bytes as a stored layout (a splitter's sizes, a header's columns, a window's place), the
// first byte choosing the kind: the check refuses it, or Qt reads it into a widget of that kind
// and lives, and what the widget saves then passes the check.

#include "FuzzSupport.h"

#include "shell/StoredStateCheck.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// The widgets, made once: a layout read into them changes what they are, not whether a next
// layout can be read.
struct Widgets {
    QSplitter splitter;
    QStandardItemModel model{2, 5};
    QTableView table;
    QMainWindow window;

    Widgets()
    {
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        table.setModel(&model);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    fuzz::application();
    static Widgets *widgets = new Widgets;
    const auto kind = StoredStateCheck::Kind(data[0] % 3);
    const QByteArray state = fuzz::bytes(data + 1, size - 1);
    const QString problem = StoredStateCheck::problem(kind, state);
    if (!problem.isEmpty()) {
        fuzz::check(!StoredStateCheck::notice(kind, QStringLiteral("x"), state).isEmpty(), "a refusal is not said");
        return 0;
    }
    QByteArray saved;
    switch (kind) {
    case StoredStateCheck::Splitter:
        widgets->splitter.restoreState(state);
        saved = widgets->splitter.saveState();
        break;
    case StoredStateCheck::Header:
        widgets->table.horizontalHeader()->restoreState(state);
        saved = widgets->table.horizontalHeader()->saveState();
        break;
    case StoredStateCheck::Geometry:
        widgets->window.restoreGeometry(state);
        saved = widgets->window.saveGeometry();
        break;
    }
    fuzz::check(StoredStateCheck::problem(kind, saved).isEmpty(), "a layout Qt saved is refused",
                StoredStateCheck::problem(kind, saved));
    return 0;
}
