/*
 * Supplies what makes an ElliottWave corrective: its type number, its key, four points and the
 * table of letters. The base class fetches the letters through labelsOfDegree and puts label i - 1
 * at point i.
 */
#include "chart/drawings/ElliottCorrectiveWave.h"

#include "chart/drawings/DrawingType.h"

namespace drawingobjects {

ElliottCorrectiveWave::ElliottCorrectiveWave() = default;

int ElliottCorrectiveWave::drawingType() const
{
    return ElliottCorrectiveWaveType;
}

QString ElliottCorrectiveWave::key() const
{
    return QStringLiteral("elliot_wave_corrective");
}

int ElliottCorrectiveWave::anchorCount() const
{
    return 4;
}

QStringList ElliottCorrectiveWave::labelsOfDegree(int degree) const
{
    // One row per degree; rows 6 to 8 repeat the texts of rows 0 to 2, so a label alone does not
    // tell the degree.
    static const char *const letters[9][3] = {
        {"((a))", "((b))", "((c))"}, {"(a)", "(b)", "(c)"}, {"a", "b", "c"},
        {"((A))", "((B))", "((C))"}, {"(A)", "(B)", "(C)"}, {"A", "B", "C"},
        {"((a))", "((b))", "((c))"}, {"(a)", "(b)", "(c)"}, {"a", "b", "c"}};
    QStringList labels;
    if (degree < 0 || degree > 8)
        return labels;
    for (const char *label : letters[degree])
        labels << QLatin1String(label);
    return labels;
}

} // namespace drawingobjects
