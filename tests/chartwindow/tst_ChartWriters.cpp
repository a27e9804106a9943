/*
 * Runs the writers of charts, templates and alarms through one shared check, once for each fault
 * row. Each test supplies a file name, the earlier content and a function that writes the new file
 * and returns success and reason as a FileWriteResult. The fault handling and the verdict are left
 * to checkWriterUnderFault(), so the tests differ just in what they write and by which class.
 */
#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "chartwindow/AtomicSettingsFile.h"
#include "chartwindow/PriceAlertFile.h"
#include "chartwindow/PriceAlertItem.h"

#include <QSettings>
#include <QTest>

#include <memory>
#include <vector>

using namespace vantorel::test;

// The files written anew (chart, drawings, template, alarms) under the faults of the table of
// writers (tests/common).
class tst_ChartWriters : public QObject
{
    Q_OBJECT

private slots:
    // Charts with their drawings, and templates, are written through AtomicSettingsFile.
    void chartFileWrittenAnew_data() { addWriterFaultRows("chart with drawings"); }
    void chartFileWrittenAnew()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "001eurusd-H1.chart", "[chart]\nold=1\n", WriterFault(fault),
                              [](const QString &path) {
                                  AtomicSettingsFile file(path);
                                  file.settings()->setValue("chart/chartType", 2);
                                  // Gives the file some bulk: 80 drawings with three strings each.
                                  for (int i = 0; i < 80; ++i)
                                      file.settings()->setValue(QStringLiteral("drawings/%1/points").arg(i),
                                                                QStringList{"1.2345", "1.2346", "2026-01-01"});
                                  FileWriteResult result;
                                  // Comes after all values are set, since commit() reports whether
                                  // the file as a whole was written and fills in the reason.
                                  result.ok = file.commit(&result.reason);
                                  return result;
                              });
    }

    void chartTemplate_data() { addWriterFaultRows("chart template"); }
    void chartTemplate()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "mine.template", QByteArray(), WriterFault(fault), [](const QString &path) {
            AtomicSettingsFile file(path);
            // The names alone come to 60 * 40 = 2400 characters.
            for (int i = 0; i < 60; ++i)
                file.settings()->setValue(QStringLiteral("indicators/%1/name").arg(i), QString(40, QLatin1Char('i')));
            FileWriteResult result;
            result.ok = file.commit(&result.reason);
            return result;
        });
    }

    void alarms_data() { addWriterFaultRows("alarms"); }
    // Alarms go through PriceAlertFile::write(), which takes the path and reports the outcome in a
    // single call, with no separate commit here.
    void alarms()
    {
        QFETCH(int, fault);
        // Owns the alerts, while the list below holds bare pointers to them. Growth of the vector
        // moves the unique_ptrs but not the items, so those pointers stay valid; the vector must
        // outlive the check.
        std::vector<std::unique_ptr<PriceAlertItem>> items;
        QVector<PriceAlertItem *> alerts;
        for (int i = 0; i < 40; ++i) {
            items.push_back(std::make_unique<PriceAlertItem>());
            items.back()->comment = QStringLiteral("alert %1 with a comment long enough to fill the disk").arg(i);
            alerts.append(items.back().get());
        }
        checkWriterUnderFault(scratchDir(), "alarms.ini", "[0]\ncomment=old\n", WriterFault(fault),
                              [&](const QString &path) {
                                  FileWriteResult result;
                                  result.ok = PriceAlertFile::write(path, alerts, &result.reason);
                                  return result;
                              });
    }
};

VANTOREL_TEST_CLASS(tst_ChartWriters)
#include "tst_ChartWriters.moc"
