/*
 * Builds the colours, brushes and pens of nine chart schemes from three text tables. The
 * constructor picks one column by scheme id, parses that cell of each row and stores the result
 * under the row's role. After that the getters only read the maps, and the setters overwrite
 * single roles. Scheme names and the choice of black or white text for a coloured box are also
 * here.
 */
#include "chart/ColorScheme.h"

#include <QCoreApplication>

namespace {

// Solarized palette.
QString solarized(const QString &name)
{
    static const QMap<QString, QString> palette{
        {"base03", "#002b36"}, {"base02", "#073642"}, {"base01", "#586e75"}, {"base00", "#657b83"},
        {"base0", "#839496"},  {"base1", "#93a1a1"},  {"base2", "#eee8d5"},  {"base3", "#fdf6e3"},
        {"yellow", "#b58900"}, {"orange", "#cb4b16"}, {"red", "#dc322f"},    {"magenta", "#d33682"},
        {"violet", "#6c71c4"}, {"blue", "#268bd2"},   {"cyan", "#2aa198"},   {"green", "#859900"}};
    // A name outside the palette comes back unchanged, so "#f2f2f2" passes through while "base03"
    // becomes "#002b36". The lookup has to precede QColor, which knows names such as "blue" itself
    // and would give pure blue instead of "#268bd2".
    return palette.value(name, name);
}

// "colour" or "colour aNNN".
QColor parseColor(const char *spec)
{
    const QStringList parts = QString::fromLatin1(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QColor c(solarized(parts.value(0)));
    // "#eeeeef a230" gives that colour with alpha 230 out of 255; without the second word the
    // colour stays opaque.
    if (parts.size() > 1 && parts.at(1).startsWith(QLatin1Char('a')))
        c.setAlpha(parts.at(1).midRef(1).toInt());
    return c;
}

// Table pens and pens set from a plain colour both come through here, so they share the same caps
// and joins.
QPen makePen(const QColor &color, qreal width, Qt::PenStyle style)
{
    return QPen(QBrush(color, Qt::SolidPattern), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// "colour width style"
QPen parsePen(const char *spec)
{
    const QStringList parts = QString::fromLatin1(spec).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QColor c(solarized(parts.value(0)));
    // value() returns an empty string for a missing word, so a short spec cannot index past the
    // list. A missing width becomes 0, which Qt draws as a one-pixel line at any scale.
    const qreal width = parts.value(1).toDouble();
    const QString s = parts.value(2);
    // Solid covers both the word "solid" and any word not recognised below.
    Qt::PenStyle style = Qt::SolidLine;
    if (s == QLatin1String("dash"))
        style = Qt::DashLine;
    else if (s == QLatin1String("dot"))
        style = Qt::DotLine;
    return makePen(c, width, style);
}

// One role with its nine cells, where the cell index is the scheme id in the order of
// colorSchemeNames(). A row with fewer cells would still compile and leave null pointers at the
// end. The role is a plain int because each table uses a different enum.
struct ColorRow { int role; const char *col[9]; };

// WorkspaceBackground has no row here; the constructor derives it from the id.
const ColorRow kColors[] = {
    {ColorScheme::CanvasBackground, {"#f2f2f2", "#0d0d0d", "#f2f2f2", "#000040", "#ffffff", "#ffffff", "#0d0d0d", "base03", "base3"}},
    {ColorScheme::PlotBackground, {"#f0f0f0", "#303030", "#f0f0f0", "#000040", "#ffffff", "#ffffff", "#0d0d0d", "base02", "base2"}},
    {ColorScheme::AxisText, {"#373737", "#a5a5a5", "#373737", "#ffffff", "#000000", "#000000", "#a5a5a5", "base1", "base01"}},
    {ColorScheme::AreaFill, {"#007acc", "#007acc", "#007acc", "#007acc", "#a0a0a4", "#a0a0a4", "#ffffff", "base01", "base1"}},
    {ColorScheme::TrackerText, {"#ffffff", "#000000", "#ffffff", "#000000", "#ffffff", "#ffffff", "#000000", "base03", "base3"}},
    {ColorScheme::DataTipText, {"#626262", "#c8c8c8", "#626262", "#ffffff", "#000000", "#000000", "#c8c8c8", "base1", "base01"}},
    {ColorScheme::DataTipFrame, {"#626262", "#1b4558", "#626262", "#008080", "#000000", "#000000", "#1b4558", "base0", "base00"}},
    {ColorScheme::LegendText, {"#373737", "#a5a5a5", "#373737", "#a5a5a5", "#000000", "#000000", "#a5a5a5", "base1", "base01"}},
};

// These cells hold a colour with an optional alpha word; the constructor makes each one a solid
// brush.
const ColorRow kBrushes[] = {
    {ColorScheme::RisingBody, {"#e7e7e7", "#00ff00", "#00ce00", "#ffffff", "#ffffff", "#000000", "#ffffff", "base1", "base01"}},
    {ColorScheme::FallingBody, {"#535353", "#fe0000", "#e10000", "#0081ff", "#000000", "#ff0000", "#4166f5", "blue", "blue"}},
    {ColorScheme::Highlight, {"#007acc", "#00ff00", "#00ce00", "#ffffff", "#000000", "#000000", "#ffffff", "blue", "blue"}},
    {ColorScheme::AxisLabelBox, {"#626262", "#626262", "#626262", "#008080", "#808080", "#808080", "#626262", "green", "green"}},
    {ColorScheme::CaptionBox, {"#535353", "#0d0d0d", "#535353", "#008080", "#000000", "#000000", "#0d0d0d", "base0", "base00"}},
    {ColorScheme::DataTipBackground, {"#eeeeef a230", "#16416e a200", "#eeeeef a230", "#008080 a240", "#ffffff a230", "#ffffff a230", "#16416e a200", "base02 a200", "base2 a230"}},
};

// For the three outline roles the constructor reads only the colour word, so changing their width
// or style here has no effect.
const ColorRow kPens[] = {
    {ColorScheme::GridMajor, {"#d7d7d7 1 dash", "#282828 1 dash", "#d7d7d7 1 dash", "#000099 1 solid", "#c0c0c0 1 dash", "#c0c0c0 1 dash", "#282828 1 solid", "base01 1 dash", "base1 1 dash"}},
    {ColorScheme::GridMinor, {"#d7d7d7 1 dot", "#282828 1 dot", "#d7d7d7 1 dot", "#000099 1 dot", "#c0c0c0 1 dot", "#c0c0c0 1 dot", "#282828 1 dash", "base01 1 dot", "base1 1 dot"}},
    {ColorScheme::SessionBreak, {"#808080 1 dash", "#808000 1 dash", "#000080 1 dash", "#00ffff 1 dash", "#808080 1 dash", "#000080 1 dash", "#808000 1 dash", "cyan 1 dash", "cyan 1 dash"}},
    {ColorScheme::RisingOutline, {"#373737 1 solid", "#a5a5a5 1 solid", "#373737 1 solid", "#ffffff 1 solid", "#000000 1 solid", "#000000 1 solid", "#ffffff 1 solid", "base1 1 solid", "base01 1 solid"}},
    {ColorScheme::FallingOutline, {"#373737 1 solid", "#a5a5a5 1 solid", "#373737 1 solid", "#0081ff 1 solid", "#000000 1 solid", "#ff0000 1 solid", "#4166f5 1 solid", "blue 1 solid", "blue 1 solid"}},
    {ColorScheme::UnchangedOutline, {"#96a5b4 1 solid", "#b3b3b3 1 solid", "#96a5b4 1 solid", "#b3b3b3 1 solid", "#808080 1 solid", "#808080 1 solid", "#b3b3b3 1 solid", "yellow 1 solid", "yellow 1 solid"}},
    {ColorScheme::RisingBar, {"#535353 2 solid", "#00ce00 2 solid", "#00ce00 2 solid", "#ffffff 2 solid", "#000000 2 solid", "#000000 2 solid", "#ffffff 2 solid", "base1 2 solid", "base01 2 solid"}},
    {ColorScheme::FallingBar, {"#535353 2 solid", "#e10000 2 solid", "#e10000 2 solid", "#0081ff 2 solid", "#000000 2 solid", "#ff0000 2 solid", "#4166f5 2 solid", "blue 2 solid", "blue 2 solid"}},
    {ColorScheme::LineCurve, {"#007acc 3 solid", "#ffffff 3 solid", "#007acc 3 solid", "#ffffff 3 solid", "#000000 2 solid", "#000000 2 solid", "#ffffff 2 solid", "base1 2 solid", "base01 2 solid"}},
    {ColorScheme::Crosshair, {"#9d9d9d 1 dash", "#626262 1 dash", "#9d9d9d 1 dash", "#00cccc 1 dash", "#808080 1 dash", "#808080 1 dash", "#626262 1 dash", "green 1 dash", "green 1 dash"}},
    {ColorScheme::DraftingLine, {"#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash", "#5b98ff 2 dash"}},
};

} // namespace

ColorScheme::ColorScheme() = default;

ColorScheme::ColorScheme(int id)
    : m_id(id)
{
    // Any other id falls back to column 0, but m_id keeps the number given. ColorScheme(12)
    // therefore has the Monochrome colours, reports id 12 and compares unequal to ColorScheme(0).
    const int column = (id >= 1 && id <= 8) ? id : 0;
    for (const ColorRow &row : kColors)
        m_colors.insert(row.role, parseColor(row.col[column]));
    for (const ColorRow &row : kBrushes)
        m_brushes.insert(row.role, QBrush(parseColor(row.col[column]), Qt::SolidPattern));
    for (const ColorRow &row : kPens) {
        // Outlines go through the colour overload of setPen, which fixes them at one pixel and
        // solid: "#0081ff 1 solid" is cut to "#0081ff" first.
        if (row.role == RisingOutline || row.role == FallingOutline || row.role == UnchangedOutline)
            setPen(row.role, QColor(solarized(QString::fromLatin1(row.col[column]).section(QLatin1Char(' '), 0, 0))));
        else
            m_pens.insert(row.role, parsePen(row.col[column]));
    }
    // This tests the id itself, not the column: Dark gets the deeper grey and every other id the
    // lighter one.
    m_colors.insert(WorkspaceBackground, QColor(id == 1 ? "#262626" : "#595959"));
}

QColor ColorScheme::color(int role) const
{
    // A role without an entry gives an invalid QColor, as happens for each role of the empty
    // scheme.
    return m_colors.value(role);
}

QBrush ColorScheme::brush(int role) const
{
    return m_brushes.value(role);
}

QPen ColorScheme::pen(int role) const
{
    // A missing role gives a default QPen, which is a solid black line and not Qt::NoPen.
    return m_pens.value(role);
}

void ColorScheme::setColor(int role, const QColor &color)
{
    m_colors.insert(role, color);
}

void ColorScheme::setBrush(int role, const QBrush &brush)
{
    m_brushes.insert(role, brush);
}

void ColorScheme::setPen(int role, const QPen &pen)
{
    m_pens.insert(role, pen);
}

void ColorScheme::setPen(int role, const QColor &color)
{
    // Width and style are replaced along with the colour, so a dashed pen becomes solid and one
    // pixel wide.
    m_pens.insert(role, makePen(color, 1.0, Qt::SolidLine));
}

bool ColorScheme::operator==(const ColorScheme &other) const
{
    // The id counts too, so two schemes with identical colours but different ids are not equal.
    return m_id == other.m_id && m_colors == other.m_colors && m_brushes == other.m_brushes && m_pens == other.m_pens;
}

QStringList colorSchemeNames()
{
    // The position in this list is the scheme id and the table column, so all three must be
    // reordered together. Translation happens on each call, so a later call picks up a changed
    // language.
    return {QCoreApplication::translate("ColorScheme", "Monochrome"),
            QCoreApplication::translate("ColorScheme", "Dark"),
            QCoreApplication::translate("ColorScheme", "Light"),
            QCoreApplication::translate("ColorScheme", "Midnight Blue"),
            QCoreApplication::translate("ColorScheme", "Black and White"),
            QCoreApplication::translate("ColorScheme", "Red Black and White"),
            QCoreApplication::translate("ColorScheme", "Blue White and Black"),
            QCoreApplication::translate("ColorScheme", "Solarized Dark"),
            QCoreApplication::translate("ColorScheme", "Solarized Light")};
}

QColor contrastColor(const QColor &color)
{
    // Weighted brightness from 0 to 255, with green counting most; alpha is ignored. "#f2f2f2"
    // gives 242 and black, "#008080" gives about 90 and white, and exactly 186 still gives white.
    const double sum = 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
    return sum > 186 ? QColor(Qt::black) : QColor(Qt::white);
}
