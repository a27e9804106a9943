#pragma once

#include "marketdata/ChartSymbol.h"

#include <QString>
#include <QVector>

class PriceAlertItem;

// The alert file (alarms.ini): one group per alert named by its row ("0", "1", ...), keys
// id, enabled, y1, symbol, condition, y2, y3, repeat and comment. Only the stored fields are
// kept; every alert starts a session waiting, with no last price.
namespace PriceAlertFile {

// "EUR/USD" on the broker's feed, "Feed:EUR/USD" on any other.
QString symbolText(const fx::ChartSymbol &symbol);
// The reverse: "Feed:Symbol" (further ":" parts ignored) or a bare symbol on the broker's feed.
fx::ChartSymbol symbolFromText(const QString &text);

// The alerts of the file in row order (groups in numeric order), as new items without a
// parent; a missing or empty id is replaced by a new one. A missing file gives none. False,
// with the reason and no alerts, when the file cannot be read whole or a group is no alert
// (no symbol, or a value that does not convert); missing keys otherwise load as defaults.
bool read(const QString &path, QVector<PriceAlertItem *> *alerts, QString *error = nullptr);
// read(), and a file that cannot be read is moved aside (SettingsFileCheck::keepAside) so that
// this run's alerts can be saved without losing the user's: the text to tell the user, empty
// when the file was read. *writable is false when such a file stayed in place.
QString keepAsideIfUnreadable(const QString &path, QVector<PriceAlertItem *> *alerts, bool *writable);
// Writes the file anew in one step: a failed write leaves the earlier file as it was.
bool write(const QString &path, const QVector<PriceAlertItem *> &alerts, QString *error = nullptr);

} // namespace PriceAlertFile
