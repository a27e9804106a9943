#pragma once

#include "news/RecordTableModel.h"

#include <QPointer>

class RssFeedData;

// A feed's items for the news list: column 0 the title, column 1 the publication date, and
// the roles 257 "title", 258 "description" (trimmed), 259 "pubDate", 260 "link".
class RssFeedModel : public RecordTableModel
{
    Q_OBJECT
public:
    enum Roles { TitleRole = Qt::UserRole + 1, DescriptionRole, PubDateRole, LinkRole };

    explicit RssFeedModel(QObject *parent = nullptr);

    void setFeedData(RssFeedData *data);
    RssFeedData *feedData() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    void itemsRemoved(int first, int last);

private slots:
    void reset();

private:
    QPointer<RssFeedData> m_data;
};
