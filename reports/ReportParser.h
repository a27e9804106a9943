#pragma once

#include "reports/ReportCells.h"

#include <QByteArray>
#include <QRunnable>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class QIODevice;
class QXmlStreamReader;
class ReportParseChannel;

// Reads one account-statement document into typed tables on a pool thread and posts each
// finished table, the parameters, status texts and the end through its channel. It owns what
// it reads: the document's bytes, or an open device (a file). Every document is read in one
// pass by one reader, which decides the tables, the parameters and any error. For a big plain
// document (see ReportDocumentLayout) other threads first read the rows of its tables in
// pieces; in place of each piece that read well on its own (balanced, without error) the pass
// takes the piece's rows, and it reads everything else itself. A document read whole ends
// exactly at its first byte that does not decode, whichever way it is read.
class ReportParser : public QRunnable
{
public:
    ReportParser(std::shared_ptr<ReportParseChannel> channel, QByteArray document);
    // Any open device, read on the thread that runs the parser: a file whole (so that a big one
    // can be read in pieces), any other device as a stream, as its bytes come.
    ReportParser(std::shared_ptr<ReportParseChannel> channel, std::unique_ptr<QIODevice> device);
    ~ReportParser() override;

    void run() override;

    // Documents of at least twice this many bytes are read in pieces of about this size; 0
    // reads every document in one pass.
    void setPieceBytes(int bytes) { m_pieceBytes = bytes; }
    static constexpr int defaultPieceBytes = 1 << 20;
    // How many rows of the last run came from the pieces.
    int rowsReadAhead() const { return m_rowsReadAhead; }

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
    class Output;
    class ChannelOutput;
    class Recorder;
    class RowsAhead;

    void read(const QByteArray &whole);
    // One pass over the document; with rows read ahead, true when they matched the pass.
    bool readOnce(const QByteArray &document, RowsAhead *ahead);
    void parseReport(QXmlStreamReader &reader);
    void parseTable(QXmlStreamReader &reader);
    static QList<StringCell> parseHead(QXmlStreamReader &reader);
    static Head headOf(const QList<StringCell> &cells);
    static VariantCell parseRow(QXmlStreamReader &reader, const Head &head);
    void parseParameters(QXmlStreamReader &reader);

    std::shared_ptr<ReportParseChannel> m_channel;
    std::unique_ptr<Output> m_channelOutput;
    Output *m_out = nullptr;
    RowsAhead *m_ahead = nullptr;
    int m_pieceBytes = defaultPieceBytes;
    int m_rowsReadAhead = 0;
    QByteArray m_document;
    std::unique_ptr<QIODevice> m_device;
};
