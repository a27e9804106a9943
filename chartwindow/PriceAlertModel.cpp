/*
 * Owns the alerts, shows them as a table and tests them against incoming prices. m_alerts holds
 * the row order and m_byId finds an alert by id; m_rows and m_bySymbol are derived from m_alerts
 * and rebuilt by ensureIndex() after m_indexDirty was set. Changes to stored fields go through
 * changed(), which starts a timer that ends in saveNow(). Nothing is saved until readAlarms() has
 * run, since the file's alerts are not in the list before that. Signals go out in the middle of
 * the work, so the code looks alerts up again by id after emitting.
 */
#include "chartwindow/PriceAlertModel.h"

#include "chartwindow/PriceAlertFile.h"
#include "chartwindow/PriceAlertItem.h"
#include "marketdata/IPriceHistoryMediator.h"

#include <QColor>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace {

// Changes are written at most this long after the first one that is not yet on disk.
constexpr int kSaveDelayMs = 1000;

} // namespace

PriceAlertModel::PriceAlertModel(hvdata::IPriceHistoryMediator *mediator, const QString &filePath, QObject *parent)
    : QAbstractTableModel(parent), m_mediator(mediator), m_filePath(filePath)
{
    registerPriceAlertMetaTypes();
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(kSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &PriceAlertModel::saveNow);
    if (mediator)
        connect(mediator, &hvdata::IPriceHistoryMediator::priceUpdated, this, &PriceAlertModel::onPriceUpdated);
    // Loading waits for the event loop, so receivers connected right after construction still hear
    // the signals of readAlarms().
    QTimer::singleShot(0, this, &PriceAlertModel::delayedInitialize);
}

PriceAlertModel::~PriceAlertModel()
{
    m_saveTimer.stop();
    // Writes what still waits for the timer. It has to happen before the items are deleted,
    // because the write reads them.
    saveNow();
    // The mediator may be gone already: subscriptions end with the program.
    qDeleteAll(m_alerts);
}

void PriceAlertModel::delayedInitialize()
{
    // If readAlarms() has run already, a second read would append the stored alerts once more,
    // under new ids.
    if (!m_loaded)
        readAlarms();
}

void PriceAlertModel::readAlarms()
{
    m_loaded = true;
    // What the guard returns is held until this method ends, so it covers the whole read. Without
    // a guard or a file path it is null.
    const std::shared_ptr<void> reading = m_readGuard && !m_filePath.isEmpty() ? m_readGuard(m_filePath) : nullptr;
    QVector<PriceAlertItem *> stored;
    // A file that cannot be read is moved aside, not written over: the user's alerts are in it.
    const QString notice =
        m_filePath.isEmpty() ? QString() : PriceAlertFile::keepAsideIfUnreadable(m_filePath, &stored, &m_writable);
    if (!notice.isEmpty()) {
        qWarning("PriceAlertModel: %s", qPrintable(notice));
        emit fileKeptAside(notice);
    }
    for (PriceAlertItem *item : qAsConst(stored)) {
        // The id may repeat inside the file or belong to an alert added before loading. The later
        // one gets a new id, or it would replace the first in m_byId.
        if (m_byId.contains(item->id))
            item->id = newPriceAlertId();
        item->setParent(this);
        const int row = m_alerts.size();
        beginInsertRows(QModelIndex(), row, row);
        m_alerts.append(item);
        m_byId.insert(item->id, item);
        m_indexDirty = true;
        endInsertRows();
        subscribe(item);
        emit priceAlertInserted(item->id);
    }
    // Alerts added before the file was read are written together with the stored ones.
    if (m_unsaved)
        m_saveTimer.start();
}

void PriceAlertModel::changed()
{
    m_unsaved = true;
    // A running timer is not restarted: a steady flow of changes cannot push the save further
    // away. Before loading only the flag is set, and readAlarms() starts the timer.
    if (m_loaded && !m_saveTimer.isActive())
        m_saveTimer.start();
}

// True when nothing is left to write, which includes a model without a file path. False when
// changes remain unsaved: the alerts are not loaded yet, the unreadable file stayed in place, or
// the write failed.
bool PriceAlertModel::saveNow()
{
    m_saveTimer.stop();
    // Before the file is read a write would drop the stored alerts.
    if (!m_unsaved || !m_loaded || m_filePath.isEmpty() || !m_writable)
        return !m_unsaved || m_filePath.isEmpty();
    QString error;
    // After a failure m_unsaved stays set, so the next change starts the timer again and the
    // destructor makes a last attempt.
    if (!PriceAlertFile::write(m_filePath, m_alerts, &error)) {
        qWarning("PriceAlertModel: %s", qPrintable(error));
        emit fileError(error);
        return false;
    }
    m_unsaved = false;
    emit saved();
    return true;
}

// The name alone, without the feed, because onPriceUpdated() looks up by the name in the quote.
// One entry can therefore hold alerts of several feeds, and users of m_bySymbol must compare the
// feed themselves.
QString PriceAlertModel::symbolKey(const fx::ChartSymbol &symbol)
{
    return symbol.symbol;
}

// Rebuilds both lookups in one pass over the rows. Doing it on demand lets a run of inserts or
// removals share one rebuild at the next lookup. Code that changes m_alerts must set m_indexDirty,
// or rowOf() returns old rows.
void PriceAlertModel::ensureIndex() const
{
    if (!m_indexDirty)
        return;
    m_rows.clear();
    m_bySymbol.clear();
    m_rows.reserve(m_alerts.size());
    for (int row = 0; row < m_alerts.size(); ++row) {
        PriceAlertItem *item = m_alerts.at(row);
        m_rows.insert(item, row);
        m_bySymbol[symbolKey(item->chartSymbol)].append(item);
    }
    m_indexDirty = false;
}

void PriceAlertModel::subscribe(PriceAlertItem *item)
{
    if (!m_mediator || item->chartSymbol.symbol.isEmpty())
        return;
    // Remembers the feed and symbol as subscribed, so that unsubscribe() names the same pair
    // whatever the item holds by then. Each alert subscribes for itself: two on one symbol make
    // two calls, and later two matching ones.
    m_subscribed.insert(item, item->chartSymbol);
    m_mediator->subscribeSymbol(item->chartSymbol.dataFeed, item->chartSymbol.symbol);
}

void PriceAlertModel::unsubscribe(PriceAlertItem *item)
{
    const auto it = m_subscribed.find(item);
    if (it == m_subscribed.end())
        return;
    // Copied first, as erase() ends the iterator's validity.
    const fx::ChartSymbol symbol = it.value();
    m_subscribed.erase(it);
    if (m_mediator)
        m_mediator->unsubscribeSymbol(symbol.dataFeed, symbol.symbol);
}

// Null for an unknown id.
PriceAlertItem *PriceAlertModel::alertById(const PriceAlertId &id) const
{
    return m_byId.value(id);
}

QList<PriceAlertItem *> PriceAlertModel::alertsForSymbol(const fx::ChartSymbol &symbol) const
{
    ensureIndex();
    QList<PriceAlertItem *> result;
    const auto it = m_bySymbol.constFind(symbolKey(symbol));
    if (it == m_bySymbol.constEnd())
        return result;
    // Narrows the entry, found by name only, to alerts whose whole symbol matches.
    for (PriceAlertItem *item : it.value())
        if (item->chartSymbol == symbol)
            result.append(item);
    return result;
}

// Decimal places for prices of the symbol, or -1 when its precision is not known.
int PriceAlertModel::digits(const fx::ChartSymbol &symbol) const
{
    hvdata::marketdata::SymbolPrecision precision;
    if (!m_mediator || symbol.symbol.isEmpty() || !m_mediator->symbolInfo(symbol.dataFeed, symbol.symbol, precision))
        return -1;
    // The tick is the finest step a quote moves by: five-digit quotes keep their fifth digit.
    const double step = precision.tickSize > 0 ? precision.tickSize : precision.pointSize;
    // Written as a negation so that a NaN is refused along with zero and negative steps.
    if (!(step > 0))
        return -1;
    // A step of 0.00001 gives 5 and a step of 1 gives 0; the result is kept within 0 to 10.
    return qBound(0, int(std::lround(std::abs(std::log10(step)))), 10);
}

// -1 for an unknown id. The row holds only until the next insert or removal, so look it up again
// after emitting a signal.
int PriceAlertModel::rowOf(const PriceAlertId &id) const
{
    const PriceAlertItem *item = m_byId.value(id);
    if (!item)
        return -1;
    ensureIndex();
    return m_rows.value(item, -1);
}

// ---- changes -----------------------------------------------------------------------------

QModelIndex PriceAlertModel::addAlarm()
{
    return insertAlarm(rowCount(), new PriceAlertItem(this));
}

QModelIndex PriceAlertModel::addAlarm(PriceAlertItem *item)
{
    return insertAlarm(rowCount(), item);
}

// Takes ownership of the item and returns its index. Views need m_alerts to change only between
// beginInsertRows() and endInsertRows().
QModelIndex PriceAlertModel::insertAlarm(int beforeRow, PriceAlertItem *item)
{
    if (!item)
        return QModelIndex();
    // An item already in the list stays where it is; a second entry would share its id and be
    // deleted twice.
    if (m_alerts.contains(item))
        return index(m_alerts.indexOf(item), 0);
    // A row out of range means the end: with three alerts, -1 and 7 both become 3.
    if (beforeRow < 0 || beforeRow > m_alerts.size())
        beforeRow = m_alerts.size();
    // Alerts are found by id: two with one id would make the second unreachable.
    if (item->id.isEmpty() || m_byId.contains(item->id))
        item->id = newPriceAlertId();
    item->setParent(this);
    beginInsertRows(QModelIndex(), beforeRow, beforeRow);
    m_alerts.insert(beforeRow, item);
    m_byId.insert(item->id, item);
    // Set before endInsertRows(), whose receivers may already ask for rows.
    m_indexDirty = true;
    endInsertRows();
    subscribe(item);
    changed();
    emit priceAlertInserted(item->id);
    return index(beforeRow, 0);
}

void PriceAlertModel::removeAlarm(QModelIndex index)
{
    // An index of another model, such as a sorting proxy, is refused: its row could name a
    // different alert here.
    if (!index.isValid() || index.model() != this || index.row() < 0 || index.row() >= m_alerts.size())
        return;
    const int row = index.row();
    PriceAlertItem *item = m_alerts.at(row);
    // Copied because the removal signal is sent when the item has left the list.
    const PriceAlertId id = item->id;
    // Ends the subscription while the item is still at hand; its entry in m_subscribed is keyed by
    // this pointer.
    unsubscribe(item);
    beginRemoveRows(QModelIndex(), row, row);
    m_alerts.remove(row);
    m_byId.remove(id);
    m_indexDirty = true;
    endRemoveRows();
    changed();
    emit priceAlertRemoved(id);
    // Receivers of the removal may still hold the pointer they looked up before.
    item->deleteLater();
}

void PriceAlertModel::setLevel(int column, const PriceAlertId &id, double value)
{
    PriceAlertItem *item = alertById(id);
    if (!item || (column != Y2Column && column != Y3Column))
        return;
    double &level = column == Y2Column ? item->y2 : item->y3;
    // An unchanged level causes neither a signal nor a save.
    if (level == value)
        return;
    level = value;
    const int row = rowOf(id);
    // A new level sets a triggered alert waiting again. The whole row is announced because the
    // status text and the colours of all its cells change with it. The repeat count stays, so an
    // alert that has used it up remains silent.
    if (item->status != PriceAlertItem::Waiting) {
        item->status = PriceAlertItem::Waiting;
        emit dataChanged(this->index(row, 0), this->index(row, ColumnCount - 1));
    } else {
        emit dataChanged(this->index(row, column), this->index(row, column));
    }
    changed();
    emit priceAlertUpdated(id);
}

// Tests the alerts of one symbol against a new quote. Alerts that fire are announced at once,
// those whose price merely moved are gathered in "quiet" and repainted at the end.
void PriceAlertModel::onPriceUpdated(fx::DataFeed dataFeed, hvdata::marketdata::PriceUpdate priceUpdate)
{
    ensureIndex();
    const auto found = m_bySymbol.constFind(priceUpdate.symbol);
    if (found == m_bySymbol.constEnd())
        return;
    // Receivers of the signals below may add or remove alerts: walk the ids of this moment
    // and find each alert again before touching it.
    QVarLengthArray<PriceAlertId, 32> ids;
    for (const PriceAlertItem *item : found.value())
        if (item->chartSymbol.dataFeed == dataFeed && item->enabled && item->repeat > 0)
            ids.append(item->id);
    QVarLengthArray<PriceAlertId, 32> quiet;
    for (const PriceAlertId &id : ids) {
        PriceAlertItem *item = alertById(id);
        // Checked again for each id, since a receiver of an earlier alert's signals may have
        // removed or disabled this one.
        if (!item || item->chartSymbol.symbol != priceUpdate.symbol || item->chartSymbol.dataFeed != dataFeed
            || !item->enabled || item->repeat <= 0)
            continue;
        double price = 0;
        // Without a usable side there is no price: the "Last" cell is emptied, and repainted only
        // if it showed something.
        if (!PriceAlertItem::sidePrice(item->y1, priceUpdate.bid, priceUpdate.ask, &price)) {
            if (item->lastValid != 0 || item->last != 0)
                quiet.append(id);
            item->last = 0;
            item->lastValid = 0;
            continue;
        }
        // True for the first price and for each different one; an equal quote needs no repaint.
        const bool moved = item->lastValid != 1.0 || item->last != price;
        item->lastValid = 1.0;
        item->last = price;
        // The status is left alone here: an alert that fired earlier keeps showing as triggered
        // when the price goes back.
        if (!PriceAlertItem::conditionHolds(item->condition, price, item->y2, item->y3)) {
            if (moved)
                quiet.append(id);
            continue;
        }
        // Each quote that meets the condition uses up one repeat, not each crossing of the level.
        // Above 1.2 with repeat 3 fires on 1.2001, 1.2002 and 1.2003 and then rests at 0.
        --item->repeat;
        item->status = PriceAlertItem::Triggered;
        const int row = rowOf(id);
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        // A copy of the fields, so that receivers do not depend on the item still being in the
        // list.
        PriceAlertEvent event;
        event.chartSymbol = item->chartSymbol;
        event.comment = item->comment;
        event.y2 = item->y2;
        event.y3 = item->y3;
        event.condition = item->condition;
        // The lowered repeat count is a stored field, so a firing has to be saved too.
        changed();
        emit priceAlertTriggered(event);
        emit priceAlertUpdated(id);
    }
    // The "Last" cell of each alert whose price moved, one cell at a time: a view repaints
    // a single changed cell, but all of itself for any larger range (the rows of one symbol
    // lie scattered over the list).
    for (const PriceAlertId &id : quiet) {
        const int row = rowOf(id);
        // A receiver may have removed the alert in the meantime; its row is then -1.
        if (row >= 0)
            emit dataChanged(index(row, LastColumn), index(row, LastColumn));
    }
}

// ---- table -------------------------------------------------------------------------------

int PriceAlertModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invalid root index has rows.
    return parent.isValid() ? 0 : m_alerts.size();
}

int PriceAlertModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PriceAlertModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_alerts.size())
        return QVariant();
    const PriceAlertItem *item = m_alerts.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case EnabledColumn:
            // No display text, as the check box from CheckStateRole stands for the value.
            return role == Qt::EditRole ? QVariant(item->enabled) : QVariant();
        case SymbolColumn:
            return item->chartSymbol.symbol;
        case StatusColumn:
            if (item->status == PriceAlertItem::Waiting)
                return QStringLiteral("W");
            if (item->status == PriceAlertItem::Triggered)
                return QStringLiteral("T");
            return QVariant();
        case LastColumn:
            // Empty until a quote has given a price, so that 0 is not taken for one.
            return item->lastValid != 0 ? QVariant(item->last) : QVariant();
        case SideColumn:
            // These texts and the condition names below stay untranslated, because
            // PriceAlertDialog selects its box entries by them.
            return item->y1 == PriceAlertItem::Bid ? QStringLiteral("Bid")
                 : item->y1 == PriceAlertItem::Mid ? QStringLiteral("Mid")
                                                   : QStringLiteral("Ask");
        case ConditionColumn:
            switch (item->condition) {
            case PriceAlertItem::Above: return QStringLiteral("Above");
            case PriceAlertItem::Below: return QStringLiteral("Below");
            case PriceAlertItem::Inside: return QStringLiteral("Inside");
            case PriceAlertItem::Outside: return QStringLiteral("Outside");
            default: return QVariant();
            }
        case Y2Column:
            return item->y2;
        case Y3Column:
            return item->y3;
        case RepeatColumn:
            return item->repeat;
        case CommentColumn:
            return item->comment;
        default:
            return QVariant();
        }
    case Qt::CheckStateRole:
        if (column == EnabledColumn)
            return item->enabled ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::BackgroundRole:
        // Independent of the column, so the whole row of a triggered alert is coloured.
        if (item->status == PriceAlertItem::Triggered)
            return QColor(QStringLiteral("#DD0000"));
        return QVariant();
    case Qt::ForegroundRole:
        if (item->status == PriceAlertItem::Triggered)
            return QColor(Qt::white);
        return QVariant();
    case ConditionRole:
        return column == ConditionColumn ? QVariant(item->condition) : QVariant();
    case IdRole:
        // The id and the symbol are given for any column; the dialog asks for them through
        // whatever cell it has.
        return QVariant::fromValue<PriceAlertId>(item->id);
    case ChartSymbolRole:
        return QVariant::fromValue(item->chartSymbol);
    case DigitsRole: {
        const int places = digits(item->chartSymbol);
        // An invalid variant, not -1, tells the caller that the precision is unknown.
        return places >= 0 ? QVariant(places) : QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant PriceAlertModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and other roles are left to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case EnabledColumn: return tr("Enabled");
    case SymbolColumn: return tr("Symbol");
    case StatusColumn: return tr("Status");
    case LastColumn: return tr("Last");
    case SideColumn: return tr("y1");
    case ConditionColumn: return tr("Condition");
    case Y2Column: return tr("y2");
    case Y3Column: return tr("y3");
    case RepeatColumn: return tr("Repeat");
    default: return tr("Comment");
    }
}

Qt::ItemFlags PriceAlertModel::flags(const QModelIndex &index) const
{
    // Only the check box can be changed in the table; levels and the rest go through setLevel() or
    // the dialog.
    if (index.isValid() && index.column() == EnabledColumn)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
    return QAbstractTableModel::flags(index);
}

bool PriceAlertModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // All but a tick in the Enabled column goes to the base class, which changes nothing and
    // returns false.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != EnabledColumn || index.row() < 0
        || index.row() >= m_alerts.size())
        return QAbstractTableModel::setData(index, value, role);
    PriceAlertItem *item = m_alerts.at(index.row());
    // Ticking does not touch status or repeat: an alert whose count is 0 stays silent even when
    // enabled.
    item->enabled = value.toInt() == Qt::Checked;
    emit dataChanged(index, index);
    changed();
    emit priceAlertUpdated(item->id);
    return true;
}
