/*
 * Runs three writers (archive export, archive import and plate replacement) through a shared table
 * of write faults. Each _data slot adds the rows, and Qt Test then calls the slot of the same name
 * once per row. That slot prepares its input first, then hands checkWriterUnderFault a lambda that
 * calls the writer and packs success and reason into a FileWriteResult. One more test, without
 * faults, checks the permissions of an exported archive.
 */
#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "workspace/IdentityPlate.h"
#include "workspace/WorkspaceArchive.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace vantorel::test;

// The workspace archive (export and import) and the identity plate under the faults of the table
// of writers (tests/common).
class tst_WorkspaceWriters : public QObject
{
    Q_OBJECT

private slots:
    void archiveExport_data() { addWriterFaultRows("archive export"); }
    void archiveExport()
    {
        QFETCH(int, fault);
        QTemporaryDir source(scratchDir() + "/desk-XXXXXX");
        writeBytes(source.filePath("001eurusd-H1.chart"), "[chart]\nchartType=1\n" + QByteArray(6000, ';'));
        checkWriterUnderFault(scratchDir(), "Desk.workspace", "an older archive", WriterFault(fault),
                              [&](const QString &path) {
                                  // The archive functions return a status code, so ok is derived
                                  // by comparing it with WorkspaceArchiveDone.
                                  FileWriteResult result;
                                  result.ok = exportWorkspaceArchive(source.path(), path, &result.reason)
                                              == WorkspaceArchiveDone;
                                  return result;
                              });
    }

    // An exported archive gets the user's usual permissions, not the owner's only.
    void anExportedArchiveHasTheUsualPermissions()
    {
        QTemporaryDir dir(scratchDir() + "/modes-XXXXXX");
        writeBytes(dir.filePath("001eurusd-H1.chart"), "[chart]\nchartType=1\n");
        // The umask belongs to the whole process, so it is put back before the first QCOMPARE,
        // which leaves the function when it fails.
        const mode_t mask = ::umask(022);
        const int result = exportWorkspaceArchive(dir.path(), dir.filePath("Desk.workspace"));
        ::umask(mask);
        QCOMPARE(result, int(WorkspaceArchiveDone));
        // With umask 022 a file of mode 0666 ends as 0644: the owner reads and writes, group and
        // others read. Qt also reports the current user's rights, here the owner's, hence the two
        // User flags.
        QCOMPARE(QFile::permissions(dir.filePath("Desk.workspace")) & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther
                     | QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void archiveImport_data() { addWriterFaultRows("archive import"); }
    void archiveImport()
    {
        QFETCH(int, fault);
        QTemporaryDir source(scratchDir() + "/desk-XXXXXX");
        QDir().mkpath(source.filePath("Desk"));
        writeBytes(source.filePath("Desk/001eurusd-H1.chart"), "[chart]\nchartType=1\n" + QByteArray(6000, ';'));
        const QString archive = source.filePath("Desk.workspace");
        QCOMPARE(exportWorkspaceArchive(source.filePath("Desk"), archive), int(WorkspaceArchiveDone));
        // The target has the name of the archived chart, so the import meets an existing file; its
        // chartType=2 differs from the archived 1, which tells old content from new.
        checkWriterUnderFault(scratchDir(), "001eurusd-H1.chart", "[chart]\nchartType=2\n", WriterFault(fault),
                              [&](const QString &path) {
                                  FileWriteResult result;
                                  // The import takes a folder, so the target path is cut to its
                                  // parent.
                                  result.ok = importWorkspaceArchive(archive, QFileInfo(path).absolutePath(),
                                                                     &result.reason)
                                              == WorkspaceArchiveDone;
                                  return result;
                              });
    }

    void identityPlate_data() { addWriterFaultRows("identity plate"); }
    void identityPlate()
    {
        QFETCH(int, fault);
        QTemporaryDir source(scratchDir() + "/plate-XXXXXX");
        QImage image(90, 40, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x * y) % 256));
        QVERIFY(image.save(source.filePath("new.png")));
        checkWriterUnderFault(scratchDir(), "identity-plate.png", "an older plate", WriterFault(fault),
                              [&](const QString &path) {
                                  FileWriteResult result;
                                  result.ok = IdentityPlate::replace(source.filePath("new.png"), path, &result.reason);
                                  return result;
                              });
    }
};

VANTOREL_TEST_CLASS(tst_WorkspaceWriters)
#include "tst_WorkspaceWriters.moc"
