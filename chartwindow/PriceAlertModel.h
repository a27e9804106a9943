#pragma once

#include "chartwindow/PriceAlertEvent.h"
#include "chartwindow/PriceAlertId.h"
#include "marketdata/ChartSymbol.h"
#include "marketdata/DataFeed.h"
#include "marketdata/PriceUpdate.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVector>

#include <functional>
#include <memory>

class PriceAlertItem;

namespace hvdata {
class IPriceHistoryMediator;
}

// The program's one list of price alerts: tests every live price of the data-feed mediator
// against the alerts of that instrument, announces the ones that fire, keeps the list in the
// alert file and serves it as a ten-column table (Enabled, Symbol, Status, Last, y1,
// Condition, y2, y3, Repeat, Comment). The file is read on the first event-loop turn and
// written at most a second after every change (and when the model goes), so a crash loses
// at most that second. GUI thread only.
class PriceAlertModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { EnabledColumn, SymbolColumn, StatusColumn, LastColumn, SideColumn, ConditionColumn, Y2Column,
                  Y3Column, RepeatColumn, CommentColumn, ColumnCount };
    // DigitsRole: the decimals the alert's instrument is quoted in, when its feed knows it;
    // the table shows the prices (Last, y2, y3) with them.
    enum Role { ConditionRole = Qt::UserRole, IdRole, ChartSymbolRole, DigitsRole };

    // `filePath` is the alert file; empty keeps the alerts in memory only.
    PriceAlertModel(hvdata::IPriceHistoryMediator *mediator, const QString &filePath, QObject *parent = nullptr);
    ~PriceAlertModel() override;

    PriceAlertItem *alertById(const PriceAlertId &id) const;
    // The alerts of the symbol on its feed, in row order.
    QList<PriceAlertItem *> alertsForSymbol(const fx::ChartSymbol &symbol) const;
    // The row of the alert, or -1.
    int rowOf(const PriceAlertId &id) const;

    // The decimals of the symbol's quotes as its feed gives them, or -1 when it does not know it.
    int digits(const fx::ChartSymbol &symbol) const;

    // Moves a level (column 6 is y2, 7 is y3) of the alert; a triggered alert waits again.
    void setLevel(int column, const PriceAlertId &id, double value);
    void setY2(const PriceAlertId &id, double value) { setLevel(Y2Column, id, value); }
    void setY3(const PriceAlertId &id, double value) { setLevel(Y3Column, id, value); }

    // True once the alert file has been read.
    // Names a file while it is read, for as long as what it gives lives: the record that lets
    // the next start set aside a file whose read ended the program.
    using ReadGuard = std::function<std::shared_ptr<void>(const QString &path)>;
    void setReadGuard(ReadGuard guard) { m_readGuard = std::move(guard); }
    bool isLoaded() const { return m_loaded; }
    // True while changes wait to be written.
    bool hasUnsavedChanges() const { return m_unsaved; }
    QString filePath() const { return m_filePath; }
    // Writes pending changes now; true when there were none or they were written.
    bool saveNow();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    QModelIndex addAlarm();
    QModelIndex addAlarm(PriceAlertItem *item);
    // Takes the item (the model becomes its parent); a position outside 0..rowCount() appends.
    QModelIndex insertAlarm(int beforeRow, PriceAlertItem *item);
    // Does nothing for an index that names no row of this model.
    void removeAlarm(QModelIndex index);

signals:
    void priceAlertInserted(PriceAlertId id);
    void priceAlertUpdated(PriceAlertId id);
    void priceAlertRemoved(PriceAlertId id);
    void priceAlertTriggered(PriceAlertEvent event);
    // After the alert file has been written, or with the reason it could not be written.
    void saved();
    void fileError(QString error);
    // The alert file could not be read and was set aside (or, when it could not be moved, is
    // left alone and not written this run): the text to tell the user.
    void fileKeptAside(QString notice);

private slots:
    void delayedInitialize();
    void onPriceUpdated(fx::DataFeed dataFeed, hvdata::marketdata::PriceUpdate priceUpdate);

private:
    void readAlarms();
    void changed();
    void subscribe(PriceAlertItem *item);
    void unsubscribe(PriceAlertItem *item);
    void ensureIndex() const;
    static QString symbolKey(const fx::ChartSymbol &symbol);

    QPointer<hvdata::IPriceHistoryMediator> m_mediator;
    QVector<PriceAlertItem *> m_alerts;
    QHash<PriceAlertId, PriceAlertItem *> m_byId;
    // What each alert subscribed at the mediator, so every subscribe has its unsubscribe.
    QHash<PriceAlertItem *, fx::ChartSymbol> m_subscribed;
    // Rows and alerts per instrument, rebuilt after the list changed shape.
    mutable QHash<const PriceAlertItem *, int> m_rows;
    mutable QHash<QString, QVector<PriceAlertItem *>> m_bySymbol;
    mutable bool m_indexDirty = true;
    QString m_filePath;
    QTimer m_saveTimer;
    bool m_loaded = false;
    bool m_unsaved = false;
    bool m_writable = true;
    ReadGuard m_readGuard;
};
