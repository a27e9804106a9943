/*
 * Puts the JSON and the INI writer of a style preset through each row of the shared fault table. A
 * _data slot fills the table, and the slot of the same name fetches the fault and hands the
 * checker a scratch folder, a file name, some earlier content and a callback. The callback saves a
 * new preset to the path it is given and returns the outcome.
 */
#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "app/StylePreset.h"

#include <QTest>

using namespace vantorel::test;

namespace {

StylePreset preset()
{
    StylePreset style;
    style.pen = QPen(QColor(10, 20, 30), 2.5, Qt::DashLine);
    style.brush = QBrush(QColor(200, 100, 50, 120));
    style.extendLeft = true;
    style.extendRight = false;
    return style;
}

} // namespace

// The style presets under the faults of the table of writers (tests/common).
class tst_AppWriters : public QObject
{
    Q_OBJECT

private slots:
    void stylePresetJson_data() { addWriterFaultRows("style preset (JSON)"); }
    void stylePresetJson()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "thin.json", "{\"stylePreset\": {}}", WriterFault(fault),
                              [](const QString &path) {
                                  FileWriteResult result;
                                  // The return value becomes ok while the writer fills in reason
                                  // through the pointer, so one result carries both.
                                  result.ok = preset().writeJsonFile(path, &result.reason);
                                  return result;
                              });
    }

    void stylePresetIni_data() { addWriterFaultRows("style preset (INI)"); }
    void stylePresetIni()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "thin.ini", "[style]\nold=1\n", WriterFault(fault), [](const QString &path) {
            FileWriteResult result;
            result.ok = preset().writeIniFile(path, &result.reason);
            return result;
        });
    }
};

VANTOREL_TEST_CLASS(tst_AppWriters)
#include "tst_AppWriters.moc"
