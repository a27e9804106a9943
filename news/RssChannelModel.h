#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVariantHash>

class RssChannelData;

// The channel list as an editable two-column table (title, address); roles 257 "title" and
// 258 "url" answer in any column. Shared by every news window's channel combo box.
class RssChannelModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { TitleRole = Qt::UserRole + 1, UrlRole };

    explicit RssChannelModel(QObject *parent = nullptr);

    void setChannelData(RssChannelData *data);
    RssChannelData *channelData() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void itemAdded(QVariantHash item);
    void itemInserted(int row, QVariantHash item);
    void slotItemChanged(int row);
    void slotItemRemoved(int row);
    void reset();

private:
    QPointer<RssChannelData> m_data;
    QHash<int, QByteArray> m_roleNames;
    // The model's own copy of the records (shared with the data's, so cheap): the data changes
    // before it tells, and views must see the old rows until the model announces the change.
    QList<QVariantHash> m_rows;
};
