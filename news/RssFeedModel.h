#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QVariantHash>

class RssFeedData;

// A feed's items for the news list: column 0 the title, column 1 the publication date, and
// the roles 257 "title", 258 "description" (trimmed), 259 "pubDate", 260 "link".
class RssFeedModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Roles { TitleRole = Qt::UserRole + 1, DescriptionRole, PubDateRole, LinkRole };

    explicit RssFeedModel(QObject *parent = nullptr);

    void setFeedData(RssFeedData *data);
    RssFeedData *feedData() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void itemAdded(QVariantHash item);
    void itemInserted(int row, QVariantHash item);
    void itemsRemoved(int first, int last);

private slots:
    void reset();

private:
    QPointer<RssFeedData> m_data;
    QHash<int, QByteArray> m_roleNames;
    // The model's own copy of the records (shared with the data's, so cheap): the data changes
    // before it tells, and views must see the old rows until the model announces the change.
    QList<QVariantHash> m_rows;
};
