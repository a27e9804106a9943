/*
 * Appends everything a yarlow::Log passes to its handler to one list, in arrival order, so that a
 * test can search it afterwards. The three log() overloads fill the same kind of record, and
 * make() returns a log already wired to its recorder.
 */
#pragma once

#include "log/ILogHandler.h"
#include "log/Log.h"

#include <QList>
#include <QString>

#include <memory>

// Collects the program log's records for inspection.
class LogRecorder : public yarlow::ILogHandler
{
public:
    // Parts that an overload does not receive are stored as status 0 and an empty source.
    struct Record {
        int level;
        int status;
        QString source;
        QString message;
    };
    QList<Record> records;

    void log(yarlow::LogLevel level, const QString &message) override { records.append({level, 0, {}, message}); }
    void log(yarlow::LogLevel level, const QString &source, const QString &message) override
    {
        records.append({level, 0, source, message});
    }
    void log(yarlow::LogLevel level, yarlow::RequestStatus status, const QString &source, const QString &message) override
    {
        records.append({level, status, source, message});
    }

    QStringList messages() const
    {
        QStringList result;
        for (const Record &r : records)
            result << r.message;
        return result;
    }

    static std::pair<std::shared_ptr<yarlow::Log>, std::shared_ptr<LogRecorder>> make()
    {
        auto log = std::make_shared<yarlow::Log>();
        auto recorder = std::make_shared<LogRecorder>();
        log->handler = recorder;
        return {log, recorder};
    }
};
