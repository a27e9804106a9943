// Any document as an account statement: the tables, parameters and status texts the parser
// hands the trade analysis are the same whether it reads the document in one pass or, as it
// does with a big one, with its tables' rows read ahead in pieces on other threads; and a
// parse always ends (tables loaded, or failed with a message).

#include "FuzzSupport.h"

#include "reports/ReportAnalyticDownloader.h"
#include "reports/ReportParseChannel.h"
#include "reports/ReportParser.h"

#include <QCoreApplication>
#include <QDataStream>

#include <memory>

namespace {

// Everything one parse delivered, in order, as bytes to compare.
QByteArray parse(const QByteArray &document, int pieceBytes, bool *ended)
{
    ReportAnalyticDownloader downloader;
    QByteArray out;
    QDataStream record(&out, QIODevice::WriteOnly);
    QObject::connect(&downloader, &ReportAnalyticDownloader::finishedTable,
                     [&](const QString &name, const QList<QHash<QString, QVariant>> &rows,
                         const QList<QHash<QString, QString>> &head) {
                         record << QStringLiteral("table") << name << int(rows.size());
                         for (const auto &row : rows) {
                             QStringList keys = row.keys();
                             keys.sort();
                             for (const QString &key : keys)
                                 record << key << row.value(key);
                         }
                         for (const auto &cell : head) {
                             QStringList keys = cell.keys();
                             keys.sort();
                             for (const QString &key : keys)
                                 record << key << cell.value(key);
                         }
                     });
    QObject::connect(&downloader, &ReportAnalyticDownloader::parameters, [&](const QHash<QString, QString> &p) {
        QStringList keys = p.keys();
        keys.sort();
        record << QStringLiteral("parameters");
        for (const QString &key : keys)
            record << key << p.value(key);
    });
    QObject::connect(&downloader, &ReportAnalyticDownloader::statusUpdate,
                     [&](const QString &s) { record << QStringLiteral("status") << s; });
    int loaded = 0, failed = 0;
    QObject::connect(&downloader, &ReportAnalyticDownloader::tablesLoaded, [&] { ++loaded; });
    QObject::connect(&downloader, &ReportAnalyticDownloader::failed, [&](const QString &message) {
        ++failed;
        fuzz::check(!message.isEmpty(), "a statement failed without a message");
        record << QStringLiteral("failed") << message;
    });
    auto channel = std::make_shared<ReportParseChannel>(&downloader);
    {
        ReportParser parser(channel, document);
        parser.setPieceBytes(pieceBytes);
        parser.run();
    }
    // The parse ran here: what it queued for the downloader is posted already.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    channel->detach();
    *ended = loaded + failed == 1;
    return out;
}

} // namespace

VANTOREL_FUZZ_APPLICATION_BEFORE_FIRST_INPUT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    fuzz::application();
    const QByteArray document = fuzz::bytes(data, size);
    bool wholeEnded = false, piecesEnded = false;
    const QByteArray whole = parse(document, 0, &wholeEnded);
    fuzz::check(wholeEnded, "a statement read in one pass did not end once");
    // Pieces of a row or two in a small document, some sixteen pieces in a larger one: each
    // piece costs a task and a reader of its own.
    const QByteArray pieces = parse(document, qMax(64, document.size() / 16), &piecesEnded);
    fuzz::check(piecesEnded, "a statement read in pieces did not end once");
    fuzz::check(whole == pieces, "a statement reads differently in pieces than in one pass");
    return 0;
}
