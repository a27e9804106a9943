/*
 * Checks script writing with the shared writer checker: each row supplies a fault number, and the
 * lambda hands back both the result of ScriptFiles::write and its reason.
 */
#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "scripting/ScriptFiles.h"

#include <QTest>

using namespace vantorel::test;

// Scripts and sheets under the faults of the table of writers (tests/common).
class tst_ScriptWriters : public QObject
{
    Q_OBJECT

private slots:
    void scriptOrSheet_data() { addWriterFaultRows("script or sheet"); }
    void scriptOrSheet()
    {
        QFETCH(int, fault);
        // Makes 5011 characters, 11 in the first line and 5000 after it, far longer than the old
        // text.
        const QString text = QStringLiteral("// a study\n") + QString(5000, QLatin1Char('x'));
        checkWriterUnderFault(scratchDir(), "study.js", "// the old study\n", WriterFault(fault),
                              [&](const QString &path) {
                                  FileWriteResult result;
                                  result.ok = ScriptFiles::write(path, text, true, &result.reason);
                                  return result;
                              });
    }
};

VANTOREL_TEST_CLASS(tst_ScriptWriters)
#include "tst_ScriptWriters.moc"
