#pragma once

// Helpers of the report tests: documents from the data folder, waiting for a whole report.

#include "reports/HistoricalQuotesDialog.h"
#include "reports/QFCReport.h"
#include "reports/ReportAnalyticDownloader.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QTimeEdit>
#include <QSignalSpy>
#include <QString>
#include <QThreadPool>

namespace reporttest {

constexpr int kWait = 10000;

// The export dialog set to an interval (minute bars unless told), in UTC, from `start` to `end`.
inline void chooseMinutes(HistoricalQuotesDialog &dialog, const QDateTime &start, const QDateTime &end,
                          const QString &intervalName = QStringLiteral("m1"))
{
    auto *interval = dialog.findChild<QComboBox *>(QStringLiteral("interval"));
    interval->setCurrentIndex(interval->findText(intervalName));
    dialog.findChild<QComboBox *>(QStringLiteral("timeSpec"))->setCurrentIndex(1);
    dialog.findChild<QDateEdit *>(QStringLiteral("startDate"))->setDate(start.date());
    dialog.findChild<QTimeEdit *>(QStringLiteral("startTime"))->setTime(start.time());
    dialog.findChild<QDateEdit *>(QStringLiteral("endDate"))->setDate(end.date());
    dialog.findChild<QTimeEdit *>(QStringLiteral("endTime"))->setTime(end.time());
}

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
