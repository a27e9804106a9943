#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "tables/WatchListFiles.h"

#include <QFileInfo>
#include <QTest>

using namespace vantorel::test;

// The watch list's own files under the faults of the table of writers (tests/common).
class tst_TableWriters : public QObject
{
    Q_OBJECT

private slots:
    void watchListSymbols_data() { addWriterFaultRows("watch list symbols"); }
    void watchListSymbols()
    {
        QFETCH(int, fault);
        QStringList symbols;
        for (int i = 0; i < 700; ++i)
            symbols << QStringLiteral("SYM%1/USD").arg(i);
        // A link that leads out of the list folder is refused by design.
        checkWriterUnderFault(scratchDir(), "Majors", "EUR/USD\nGBP/USD", WriterFault(fault),
                              [&](const QString &path) {
                                  FileWriteResult result;
                                  const WatchListFiles files(QFileInfo(path).absolutePath());
                                  result.ok = files.write(QFileInfo(path).fileName(), symbols, &result.reason);
                                  return result;
                              },
                              WriterTraits{false, true, false});
    }
};

VANTOREL_TEST_CLASS(tst_TableWriters)
#include "tst_TableWriters.moc"
