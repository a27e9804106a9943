#pragma once

#include "news/RecordTableModel.h"

#include <QPointer>

class RssChannelData;

// The channel list as an editable two-column table (title, address); roles 257 "title" and
// 258 "url" answer in any column. Shared by every news window's channel combo box.
class RssChannelModel : public RecordTableModel
{
    Q_OBJECT
public:
    enum Roles { TitleRole = Qt::UserRole + 1, UrlRole };

    explicit RssChannelModel(QObject *parent = nullptr);

    void setChannelData(RssChannelData *data);
    RssChannelData *channelData() const;

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void slotItemChanged(int row);
    void slotItemRemoved(int row);
    void reset();

private:
    QPointer<RssChannelData> m_data;
};
