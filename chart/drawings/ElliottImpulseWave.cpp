/*
 * Supplies what makes an ElliottWave an impulse: its type number, its key, six points and the
 * table of numerals. The start of the wave carries no numeral, so six points take the five labels
 * that labelsOfDegree returns.
 */
#include "chart/drawings/ElliottImpulseWave.h"

#include "chart/drawings/DrawingType.h"

namespace drawingobjects {

ElliottImpulseWave::ElliottImpulseWave() = default;

int ElliottImpulseWave::drawingType() const
{
    return ElliottImpulseWaveType;
}

QString ElliottImpulseWave::key() const
{
    return QStringLiteral("elliot_wave_impulse");
}

int ElliottImpulseWave::anchorCount() const
{
    return 6;
}

QStringList ElliottImpulseWave::labelsOfDegree(int degree) const
{
    // Rows follow the degree: double brackets, single brackets, none, then the next kind of
    // numeral. Degree 4 gives (1) to (5).
    static const char *const numerals[9][5] = {
        {"((I))", "((II))", "((III))", "((IV))", "((V))"}, {"(I)", "(II)", "(III)", "(IV)", "(V)"},
        {"I", "II", "III", "IV", "V"},                     {"((1))", "((2))", "((3))", "((4))", "((5))"},
        {"(1)", "(2)", "(3)", "(4)", "(5)"},               {"1", "2", "3", "4", "5"},
        {"((i))", "((ii))", "((iii))", "((iv))", "((v))"}, {"(i)", "(ii)", "(iii)", "(iv)", "(v)"},
        {"i", "ii", "iii", "iv", "v"}};
    QStringList labels;
    if (degree < 0 || degree > 8)
        return labels;
    for (const char *label : numerals[degree])
        labels << QLatin1String(label);
    return labels;
}

} // namespace drawingobjects
