/*
 * Runs the writers of swatches, level presets and style presets through the shared fault checks. A
 * _data slot asks for the fault rows under its writer's name, and the slot of the same name hands
 * checkWriterUnderFault() a file name, a file text, the fault and a function that writes to a
 * given path. That function returns a FileWriteResult, so writers that return a bool and fill in a
 * reason are wrapped to fit.
 */
#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "studies/LevelPreset.h"
#include "studies/StylePreset.h"
#include "studies/Swatches.h"

#include <QColorDialog>
#include <QTest>

using namespace vantorel::test;

namespace {

// Gives the JSON and the INI writer the same preset, with a fractional pen width, a partly
// transparent brush and two unlike extend flags.
StylePreset stylePreset()
{
    StylePreset style;
    style.pen = QPen(QColor(10, 20, 30), 2.5, Qt::DashLine);
    style.brush = QBrush(QColor(200, 100, 50, 120));
    style.extendLeft = true;
    style.extendRight = false;
    return style;
}

} // namespace

// Swatches, level presets and style presets under the faults of the table of writers (tests/common).
class tst_StudyWriters : public QObject
{
    Q_OBJECT

private slots:
    void swatches_data() { addWriterFaultRows("swatches"); }
    void swatches()
    {
        QFETCH(int, fault);
        applySwatches();
        // A swatch file the user keeps notes in: the notes stay.
        checkWriterUnderFault(scratchDir(), "mine.ini", "# my palette\n[swatches]\n000=#000000\n", WriterFault(fault),
                              [](const QString &path) { return saveSwatches(path); });
    }

    void levelPreset_data() { addWriterFaultRows("level preset"); }
    void levelPreset()
    {
        QFETCH(int, fault);
        LevelPreset preset;
        // Sixty levels from 0.0 to 5.9. The divisor has to be 10.0: with a whole 10 the levels 0
        // to 9 would all become 0.
        for (int i = 0; i < 60; ++i) {
            StyledLevel level;
            level.value = i / 10.0;
            preset.levels.append(level);
        }
        checkWriterUnderFault(scratchDir(), "fib.json", "{}", WriterFault(fault), [&](const QString &path) {
            FileWriteResult result;
            // The result's own reason is passed in, so a failed write brings its explanation along
            // with ok set to false.
            result.ok = preset.writeFile(path, &result.reason);
            return result;
        });
    }

    void stylePresetJson_data() { addWriterFaultRows("style preset (JSON)"); }
    void stylePresetJson()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "thin.json", "{\"stylePreset\": {}}", WriterFault(fault),
                              [](const QString &path) {
                                  FileWriteResult result;
                                  result.ok = stylePreset().writeJsonFile(path, &result.reason);
                                  return result;
                              });
    }

    void stylePresetIni_data() { addWriterFaultRows("style preset (INI)"); }
    void stylePresetIni()
    {
        QFETCH(int, fault);
        checkWriterUnderFault(scratchDir(), "thin.ini", "[style]\nold=1\n", WriterFault(fault), [](const QString &path) {
            FileWriteResult result;
            result.ok = stylePreset().writeIniFile(path, &result.reason);
            return result;
        });
    }
};

VANTOREL_TEST_CLASS(tst_StudyWriters)
#include "tst_StudyWriters.moc"
