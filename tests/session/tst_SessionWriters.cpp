#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "session/FileKeyStore.h"

#include <QTest>

#include <sys/stat.h>

using namespace vantorel::test;
using haverlund::brokerconnect::FileKeyStore;

// The password key under the faults of the table of writers (tests/common).
class tst_SessionWriters : public QObject
{
    Q_OBJECT

private slots:
    void passwordKey_data() { addWriterFaultRows("password key"); }
    void passwordKey()
    {
        QFETCH(int, fault);
        // The key's folder is the profile's own: it is made when missing.
        checkWriterUnderFault(scratchDir(), "password.key", QByteArray(32, 'o'), WriterFault(fault),
                              [](const QString &path) {
                                  FileWriteResult result;
                                  FileKeyStore store(path);
                                  result.ok = store.write(QByteArray(2048, 'k'), &result.reason);
                                  if (result.ok) {
                                      struct stat st;
                                      // Whatever the old file was, the key is the owner's only.
                                      if (::stat(QFile::encodeName(path).constData(), &st) != 0
                                          || (st.st_mode & 077) != 0) {
                                          result.ok = false;
                                          result.reason = QStringLiteral("the key is readable by others");
                                      }
                                  }
                                  return result;
                              },
                              WriterTraits{false, false, true});
    }
};

VANTOREL_TEST_CLASS(tst_SessionWriters)
#include "tst_SessionWriters.moc"
