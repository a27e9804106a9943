#pragma once

// Helpers of the report tests: documents from the data folder, waiting for a whole report.

#include "reports/QFCReport.h"
#include "reports/ReportAnalyticDownloader.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QString>
#include <QThreadPool>

namespace reporttest {

constexpr int kWait = 10000;

inline QString dataFile(const QString &name)
{
    return QStringLiteral(VANTOREL_TEST_DATA "/") + name;
}

// Waits for the signal once (the count is checked first).
inline bool waitFor(QSignalSpy &spy, int timeout = kWait)
{
    return spy.count() > 0 || spy.wait(timeout);
}

// Reads a document of the data folder into the report and waits until it is whole.
inline bool load(QFCReport &report, const QString &name)
{
    QSignalSpy loaded(report.downloader(), &ReportAnalyticDownloader::tablesLoaded);
    report.loadFile(dataFile(name));
    return waitFor(loaded);
}

// Lets every parse on the pool end and delivers what it queued.
inline void settle()
{
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace reporttest
