#include "common/TestMain.h"
#include "common/WriterFaults.h"

#include "studies/LevelPreset.h"
#include "studies/Swatches.h"

#include <QColorDialog>
#include <QTest>

using namespace vantorel::test;

// Swatches and level presets under the faults of the table of writers (tests/common).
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
        for (int i = 0; i < 60; ++i) {
            StyledLevel level;
            level.value = i / 10.0;
            preset.levels.append(level);
        }
        checkWriterUnderFault(scratchDir(), "fib.json", "{}", WriterFault(fault), [&](const QString &path) {
            FileWriteResult result;
            result.ok = preset.writeFile(path, &result.reason);
            return result;
        });
    }
};

VANTOREL_TEST_CLASS(tst_StudyWriters)
#include "tst_StudyWriters.moc"
