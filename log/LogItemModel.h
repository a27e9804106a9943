#pragma once

#include "log/ILogItemModel.h"
#include "log/LogItem.h"

#include <QVector>

namespace yarlow {

// Every record of the run, in the order written: column 0 the local time of day, column 1
// the source and message. Role 257 gives both as one line (copying, tool tips).
class LogItemModel : public ILogItemModel
{
    Q_OBJECT
public:
    static constexpr int LineRole = Qt::UserRole + 1;

    explicit LogItemModel(QObject *parent = nullptr);

    std::shared_ptr<ILogHandler> logHandler() const override;
    const LogItem &item(int row) const { return m_items.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

public slots:
    void appendRow(yarlow::LogLevel level, QDateTime dt, QString requestId, QString message) override;
    void appendRow2(yarlow::LogLevel level, QDateTime dt, yarlow::RequestStatus status, QString requestId,
                    QString message) override;
    void clearLog() override;

private:
    QString timeText(const LogItem &item) const;
    static QString messageText(const LogItem &item);

    QVector<LogItem> m_items;
    std::shared_ptr<ILogHandler> m_handler;
};

} // namespace yarlow
