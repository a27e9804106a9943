// Any bytes as a stored layout (a splitter's sizes, a header's columns, a window's place), the
// first byte choosing the kind: the check refuses it, or Qt reads it into a widget of that kind
// and lives, and what the widget saves then passes the check.

#include "FuzzSupport.h"

#include "shell/StoredStateCheck.h"

#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>

namespace {

// A fresh widget of the kind for every input, as the program restores a layout into widgets it
// just made: a layout read over the ones before could fail only after a sequence, never
// replayed alone. Only the header's model, which no layout changes, is made once.
constexpr int kColumns = 5;

QByteArray restoreAndSave(StoredStateCheck::Kind kind, const QByteArray &state)
{
    switch (kind) {
    case StoredStateCheck::Splitter: {
        QSplitter splitter;
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget);
        splitter.restoreState(state);
        return splitter.saveState();
    }
    case StoredStateCheck::Header: {
        static QStandardItemModel *model = new QStandardItemModel(2, kColumns);
        QHeaderView header(Qt::Horizontal);
        header.setModel(model);
        header.restoreState(state);
        return header.saveState();
    }
    case StoredStateCheck::Geometry: {
        QWidget window;
        window.restoreGeometry(state);
        return window.saveGeometry();
    }
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 64 * 1024)
        return 0;
    fuzz::application();
    fuzz::settle();
    const auto kind = StoredStateCheck::Kind(data[0] % 3);
    const QByteArray state = fuzz::bytes(data + 1, size - 1);
    const QString problem = StoredStateCheck::problem(kind, state, kColumns);
    if (!problem.isEmpty()) {
        fuzz::check(!StoredStateCheck::notice(kind, QStringLiteral("x"), state, kColumns).isEmpty(), "a refusal is not said");
        return 0;
    }
    const QByteArray saved = restoreAndSave(kind, state);
    fuzz::check(StoredStateCheck::problem(kind, saved, kColumns).isEmpty(), "a layout Qt saved is refused",
                [&] { return StoredStateCheck::problem(kind, saved, kColumns); });
    return 0;
}
