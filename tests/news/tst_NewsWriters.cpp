/*
 * Runs the saving of a news channel list through the shared writer checks, once for each fault
 * row, by handing them a callback that fills a list and saves it to a given path.
 */
#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "news/RssChannelData.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace vantorel::test;

// The news channel list under the faults of the table of writers (tests/common).
class tst_NewsWriters : public QObject
{
    Q_OBJECT

private slots:
    // The rows supply the int column fault, which is turned back into a WriterFault below.
    void newsChannel_data() { addWriterFaultRows("news channel"); }
    void newsChannel()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "channels.txt", "Old\thttps://old.example/feed", WriterFault(fault),
                              [](const QString &path) {
                                  RssChannelData data;
                                  for (int i = 0; i < 120; ++i)
                                      data.addChannel(QUrl(QStringLiteral("https://news%1.example/feed.xml").arg(i)));
                                  // The name is set after the list is filled, and save() follows
                                  // without a return to the event loop here.
                                  data.setFileName(path);
                                  FileWriteResult result;
                                  // The reason is filled in by save() itself, so the result
                                  // carries both the outcome and its explanation.
                                  result.ok = data.save(&result.reason);
                                  return result;
                              });
    }
};

VANTOREL_TEST_CLASS(tst_NewsWriters)
#include "tst_NewsWriters.moc"
