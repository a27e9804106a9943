#pragma once

#include "reports/ReportCells.h"

#include <QByteArray>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;
class QXmlStreamReader;
class ReportParseChannel;

// Reads one account-statement document into typed tables on a pool thread, as a stream, and
// posts each finished table, the parameters, status texts and the end through its channel.
// It owns what it reads: the document's bytes, or the file, which it opens itself.
class ReportParser : public QRunnable
{
public:
    ReportParser(std::shared_ptr<ReportParseChannel> channel, QByteArray document);
    ReportParser(std::shared_ptr<ReportParseChannel> channel, QString fileName);
    // Any open device, read on the thread that runs the parser.
    ReportParser(std::shared_ptr<ReportParseChannel> channel, std::unique_ptr<QIODevice> device);
    ~ReportParser() override;

    void run() override;

    // Tables of account details, passed over unread.
    static const QStringList &skippedTables();

    // A cell's text by its column's type: "DOUBLE" ("." decimal point, 0 when the text does
    // not convert), "INTEGER" (32-bit, 0 when it does not convert), "DATE" (local time,
    // "yyyy-MM-dd hh:mm:ss", invalid when it does not match), anything else the text itself.
    enum CellType { TextCell, DoubleCell, IntegerCell, DateCell };
    static CellType cellType(const QString &typeName);
    static QVariant convert(const QString &text, CellType type);

private:
    struct Head;

    void parseReport(QXmlStreamReader &reader);
    void parseTable(QXmlStreamReader &reader);
    QList<StringCell> parseHead(QXmlStreamReader &reader);
    VariantCell parseRow(QXmlStreamReader &reader, const Head &head);
    void parseParameters(QXmlStreamReader &reader);

    std::shared_ptr<ReportParseChannel> m_channel;
    QByteArray m_document;
    QString m_fileName;
    std::unique_ptr<QIODevice> m_device;
};
