/*
 * Holds names and pens in two lists with a common row number and presents them as an editable
 * table. A new row gets its colour from its position, and later edits come in through setData(),
 * which checks them before it touches the pen. pens() then hands out the result in row order.
 */
#include "studies/TAPenModel.h"

#include "chart/ColorScheme.h"
#include "chart/RichTextRewrite.h"
#include "studies/DefaultSwatches.h"
#include "studies/TAOutputParamInfo.h"

#include <QBrush>

TAPenModel::TAPenModel(QObject *parent)
    : QAbstractTableModel(parent), m_defaultColors(defaultSwatches())
{
}

// Beyond the swatches the row itself indexes Qt's colour names, not the distance past the last
// swatch: with 8 swatches, row 8 takes name 8. Red is left for rows past both lists.
QColor TAPenModel::defaultColor(int row) const
{
    if (row < m_defaultColors.size())
        return QColor(m_defaultColors.at(row));
    const QStringList names = QColor::colorNames();
    if (row < names.size())
        return QColor(names.at(row));
    return QColor(Qt::red);
}

void TAPenModel::addPen(const QString &name)
{
    // The size before the append is both the new row's number and its place in the colour order.
    const int row = m_names.size();
    beginInsertRows(QModelIndex(), row, row);
    m_names.append(name);
    const QColor color = defaultColor(row);
    m_pens.append(QPen(QBrush(color, Qt::SolidPattern), m_defaultWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    endInsertRows();
}

void TAPenModel::addOutput(const TAOutputParamInfo &output)
{
    addPen(output.name());
}

// Changes colour and width only; names and the pens' other properties stay. The whole model is
// reset, so views read every cell again.
void TAPenModel::loadDefaults()
{
    beginResetModel();
    for (int i = 0; i < m_pens.size(); ++i) {
        m_pens[i].setColor(i < m_defaultColors.size() ? QColor(m_defaultColors.at(i)) : QColor(Qt::red));
        m_pens[i].setWidth(m_defaultWidth);
    }
    endResetModel();
}

int TAPenModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a cell has no rows beneath it.
    return parent.isValid() ? 0 : m_names.size();
}

int TAPenModel::columnCount(const QModelIndex &) const
{
    return 3;
}

QVariant TAPenModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_names.size())
        return QVariant();
    const QPen &pen = m_pens.at(index.row());
    switch (index.column()) {
    case 0:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return m_names.at(index.row());
        // A tool tip is rich text when it looks like it; the name may be a script's.
        if (role == Qt::ToolTipRole)
            return RichTextRewrite::autoText(m_names.at(index.row()));
        return QVariant();
    case 1:
        // The cell is painted in the pen's own colour, with its text in a contrasting one. The
        // edit role returns a QColor rather than a text, and setData() accepts either.
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::BackgroundRole:
            return pen.color();
        case Qt::ForegroundRole:
            return contrastColor(pen.color());
        case Qt::ToolTipRole:
            return tr("Colour in one of these formats:<ul><li>greenyellow<li><em>or another SVG color keyword</em>"
                      "<li>transparent<li>#RGB<li>#RRGGBB<li>#RRRGGGBBB<li>#RRRRGGGGBBBB");
        default:
            return QVariant();
        }
    case 2:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return pen.width();
        if (role == Qt::ToolTipRole)
            return tr("Stroke width in pixels");
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TAPenModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Name");
    case 1: return tr("Colour");
    case 2: return tr("Width");
    default: return QVariant();
    }
}

Qt::ItemFlags TAPenModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !index.parent().isValid() && (index.column() == 1 || index.column() == 2))
        f |= Qt::ItemIsEditable;
    return f;
}

// Each check returns before the pen is written, so a refused edit leaves the old pen and sends no
// dataChanged.
bool TAPenModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.parent().isValid() || index.row() >= m_pens.size())
        return QAbstractTableModel::setData(index, value, role);
    // Tested ahead of the columns because an empty text would convert to 0 and pass as a width.
    if (value.toString().isEmpty())
        return false;
    QPen &pen = m_pens[index.row()];
    switch (index.column()) {
    case 1: {
        // An editor may deliver a colour or typed text; text goes through QColor's parser, which
        // knows names such as "greenyellow" and forms such as "#RRGGBB".
        const QColor color = value.userType() == QMetaType::QColor ? value.value<QColor>()
                                                                   : QColor(value.toString());
        if (!color.isValid())
            return false;
        pen.setColor(color);
        break;
    }
    case 2: {
        const int width = value.toInt();
        // Zero is let through; Qt draws such a pen one pixel wide at any scale.
        if (width < 0)
            return false;
        pen.setWidth(width);
        break;
    }
    // The name column ends up here and is left to the base class, which refuses the edit.
    default:
        return QAbstractTableModel::setData(index, value, role);
    }
    emit dataChanged(index, index);
    return true;
}
