/*
 * Fills a floating panel with the chart's values at one bar and keeps it inside the pane area.
 * setPointerInside() and setBarIndex() choose the bar; updateRows() asks the chart for its data,
 * refills the rows and hands them to layOutColumns(), which splits them over columns and ends in
 * keepInside(). m_hasBar tells a bar reported by the crosshair from the fallback to the last bar,
 * and m_rowsStale makes a repeated report of the same bar rebuild the rows. An event filter on the
 * pane area repeats the layout when that area changes.
 */
#include "chartwindow/DataTipWidget.h"

#include "chart/NumberFormat.h"
#include "chart/RichTextRewrite.h"
#include "chartwindow/DataTipRowWidget.h"
#include "chartwindow/Draggable.h"
#include "chartwindow/QTAChartChart.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An invalid colour sets no role, so a widget given this palette goes on with the text colour it
// inherits.
QPalette textPalette(const QColor &color)
{
    QPalette palette;
    if (color.isValid())
        palette.setColor(QPalette::WindowText, color);
    return palette;
}

} // namespace

DataTipWidget::DataTipWidget(QTAChartChart *chart)
    : QFrame(chart),
      m_chart(chart),
      m_naText(tr("n/a")),
      m_dateRow(new DataTipRowWidget(this)),
      m_timeRow(new DataTipRowWidget(this)),
      m_draggable(new haverlund::Draggable(this)),
      m_rowLayout(new QVBoxLayout),
      m_columnLayout(new QHBoxLayout(this))
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    // The panel follows the size its layout asks for, so it grows and shrinks with the rows and is
    // not resized by hand.
    m_columnLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_columnLayout->addLayout(m_rowLayout);
    m_columnLayout->setAlignment(m_rowLayout, Qt::AlignTop);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    // Keeps the first column at least 150 pixels wide, even while its rows are empty.
    m_rowLayout->addStrut(150);
    m_rowLayout->addWidget(m_dateRow);
    m_rowLayout->addWidget(m_timeRow);
    m_dateRow->nameLabel()->hide();
    m_timeRow->nameLabel()->hide();
    setMouseTracking(true);
    m_draggable->setEnabled(true);
    watchPaneArea();
}

DataTipWidget::~DataTipWidget() = default;

void DataTipWidget::setChart(QTAChartChart *chart)
{
    m_chart = chart;
    watchPaneArea();
}

// Moves the event filter from the old pane area to the new one. The pointer is guarded, so an area
// destroyed in the meantime reads as null and needs no removal.
void DataTipWidget::watchPaneArea()
{
    QWidget *area = m_chart ? m_chart->splitter() : nullptr;
    if (area == m_paneArea)
        return;
    if (m_paneArea)
        m_paneArea->removeEventFilter(this);
    m_paneArea = area;
    // The panes' area changes with the chart and with its toolbar.
    if (m_paneArea)
        m_paneArea->installEventFilter(this);
}

// Mode 0 is not shown on entry, mode 1 is hidden when the pointer leaves, and mode 2 stays and
// goes back to the last bar.
void DataTipWidget::setPointerInside(bool inside)
{
    if (inside) {
        if (m_visibilityMode != 0) {
            // Entering without a crosshair report yet (a menu closing over the chart) would show an
            // empty frame: fill it with the last bar until the crosshair moves.
            if (m_shownBar < 0)
                updateRows();
            show();
        }
        return;
    }
    if (m_visibilityMode == 1)
        hide();
    // Cleared before the refresh below, so that updateRows() reads the last bar and not the one
    // the pointer has left.
    m_hasBar = false;
    m_barIndex = 0;
    if (m_visibilityMode == 2)
        updateRows();
}

void DataTipWidget::setBarIndex(int index)
{
    // A second report of bar 5 does nothing while its rows are current; after a change of the
    // series it rebuilds them once.
    if (!(m_hasBar && m_barIndex == index) || m_rowsStale) {
        m_hasBar = true;
        m_barIndex = index;
        updateRows();
    }
}

void DataTipWidget::onSamplesChanged()
{
    // Without a bar under the pointer a shown tip reads the last bar, which the change may
    // have moved or brought (a chart opened under the pointer shows an empty frame until then).
    if (!m_hasBar && (m_visibilityMode == 2 || isVisible()))
        updateRows();
    else
        m_rowsStale = true;
}

void DataTipWidget::setTextColor(QColor color)
{
    const QPalette palette = textPalette(color);
    m_dateRow->setPalette(palette);
    m_timeRow->setPalette(palette);
    for (DataTipRowWidget *row : qAsConst(m_valueRows))
        row->setPalette(palette);
    m_textColor = color;
}

void DataTipWidget::setColorScheme(const ColorScheme &scheme)
{
    const QBrush background = scheme.brush(ColorScheme::DataTipBackground);
    setTextColor(scheme.color(ColorScheme::DataTipText));
    QPalette palette = this->palette();
    palette.setBrush(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, scheme.color(ColorScheme::DataTipFrame));
    setPalette(palette);
    setWindowOpacity(background.color().alphaF());
    setLineWidth(2);
}

void DataTipWidget::updateRows()
{
    const int count = m_candles ? m_candles->size() : 0;
    // Without bars there is nothing to read: no bar -1.
    const bool wanted = m_hasBar || count > 0;
    // Without a bar from the crosshair the last one is read: 300 candles give index 299.
    const int bar = m_hasBar ? m_barIndex : count - 1;
    DataTipData data;
    if (wanted && m_chart)
        data = m_chart->dataTipData(bar);
    // A bar without a time is no bar (the chart has no bars yet, or too few to place one beyond
    // them): the tip shows nothing rather than the start of 1970.
    const bool hasData = wanted && data.time() != 0;
    // Also drops rows that came without a time, so that a tip without a bar lists no values.
    if (!hasData)
        data = DataTipData();
    m_shownBar = hasData ? bar : -1;
    m_rowsStale = false;

    if (hasData) {
        const QDateTime time = QDateTime::fromMSecsSinceEpoch(data.time(), Qt::UTC).toTimeSpec(data.timeSpec());
        m_dateRow->valueLabel()->setText(locale().toString(time.date(), QLocale::ShortFormat));
        m_timeRow->valueLabel()->setText(locale().toString(time.time(), QLocale::LongFormat));
    } else {
        m_dateRow->valueLabel()->clear();
        m_timeRow->valueLabel()->clear();
    }
    m_timeRow->setVisible(true);

    // Row widgets are reused in order: with 8 old rows and 5 new values the first 5 are refilled
    // and the other 3 deleted below; with more values than rows the rest are made new.
    QVector<DataTipRowWidget *> spare = m_valueRows;
    for (DataTipRowWidget *row : qAsConst(spare))
        m_rowLayout->removeWidget(row);
    m_valueRows.clear();
    const QVector<DataTipValue> rows = data.rows();
    int reused = 0;
    for (const DataTipValue &v : rows) {
        DataTipRowWidget *row = reused < spare.size() ? spare.at(reused++) : new DataTipRowWidget(this);
        // A study's name may be a script's: rich text only as the rewrite wrote it.
        row->nameLabel()->setText(RichTextRewrite::autoText(v.name()));
        row->valueLabel()->setText(v.hasValue() ? formatNumber(locale(), v.value(), v.precision()) : m_naText);
        row->setPalette(textPalette(v.hasColor() ? v.color() : m_textColor));
        // Set on every row, because a reused one may still carry the bold font of a header.
        QFont nameFont;
        if (v.isHeader()) {
            row->nameLabel()->setAlignment(Qt::AlignCenter);
            // The hidden value label is also how layOutColumns() recognises a header.
            row->valueLabel()->hide();
            nameFont.setBold(true);
            nameFont.setPointSize(10);
        } else {
            row->nameLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            row->valueLabel()->show();
        }
        row->nameLabel()->setFont(nameFont);
        m_rowLayout->addWidget(row);
        row->show();
        m_valueRows.append(row);
    }
    for (int i = reused; i < spare.size(); ++i)
        delete spare.at(i);
    // The rows have changed, so the layout must run even though the height of the area has not.
    m_columnHeight = -1;
    layOutColumns();
}

// The pane area's geometry is in its parent's coordinates, so it serves only when the tip has the
// same parent; otherwise the parent's whole rectangle is used.
QRect DataTipWidget::chartArea() const
{
    if (m_paneArea && m_paneArea->parentWidget() == parentWidget())
        return m_paneArea->geometry();
    return parentWidget() ? parentWidget()->rect() : QRect();
}

void DataTipWidget::layOutColumns()
{
    // The frame takes its width at top and bottom: an area 500 high with a frame 2 wide leaves 496
    // for the rows.
    const int height = chartArea().height() - 2 * frameWidth();
    if (height == m_columnHeight)
        return;
    m_columnHeight = height;
    QVector<DataTipRowWidget *> rows{m_dateRow, m_timeRow};
    rows += m_valueRows;
    // A row may sit in any column from the last pass; removing it from a layout that does not hold
    // it does nothing.
    for (DataTipRowWidget *row : qAsConst(rows)) {
        m_rowLayout->removeWidget(row);
        for (QVBoxLayout *column : qAsConst(m_moreColumns))
            column->removeWidget(row);
    }
    const auto isHeader = [this](DataTipRowWidget *row) {
        // isHidden() is the label's own state, so the test also holds while the whole tip is not
        // shown.
        return m_valueRows.contains(row) && row->valueLabel()->isHidden();
    };
    // Each column as tall as the panes allow; a study that does not fit below the others
    // starts the next column, header and all.
    QVector<int> starts{0};
    int used = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int h = rows.at(i)->sizeHint().height();
        // With a height of 100 and seven rows of 20, the header being row 2, row 5 does not fit:
        // the search goes back to row 2, starts becomes 0 and 2, and used restarts at 80 for rows
        // 2 to 5. A row taller than the area still gets a place, as a column is closed only once
        // it holds something.
        if (height > 0 && used > 0 && used + h > height) {
            int start = i;
            // Stops short of the column's own first row: a study that is taller than a column is
            // split at row i instead of being moved again.
            for (int k = i; k > starts.last(); --k) {
                if (isHeader(rows.at(k))) {
                    start = k;
                    break;
                }
            }
            starts.append(start);
            used = 0;
            for (int j = start; j <= i; ++j)
                used += rows.at(j)->sizeHint().height();
        } else {
            used += h;
        }
    }
    while (m_moreColumns.size() < starts.size() - 1) {
        auto *column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_columnLayout->addLayout(column);
        m_columnLayout->setAlignment(column, Qt::AlignTop);
        m_moreColumns.append(column);
    }
    // The rows were taken out of all columns above, so a surplus layout is empty when it is
    // deleted.
    while (m_moreColumns.size() > starts.size() - 1)
        delete m_moreColumns.takeLast();
    for (int c = 0; c < starts.size(); ++c) {
        QVBoxLayout *column = c == 0 ? m_rowLayout : m_moreColumns.at(c - 1);
        const int end = c + 1 < starts.size() ? starts.at(c + 1) : rows.size();
        for (int i = starts.at(c); i < end; ++i)
            column->addWidget(rows.at(i));
    }
    // The size now, not at the next pass of the event loop: the tip is placed by it.
    m_columnLayout->activate();
    keepInside();
}

void DataTipWidget::keepInside()
{
    const QRect area = chartArea();
    if (area.isEmpty())
        return;
    // right() is the last pixel inside, hence the + 1: in an area 400 wide from 0, a tip 150 wide
    // gets x up to 250. A tip larger than the area is aligned to its left and top edges.
    const int x = std::max(area.left(), std::min(pos().x(), area.right() + 1 - width()));
    const int y = std::max(area.top(), std::min(pos().y(), area.bottom() + 1 - height()));
    // move() leads back here through moveEvent(); the comparison ends that loop.
    if (QPoint(x, y) != pos())
        move(x, y);
}

bool DataTipWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_paneArea && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        layOutColumns();
        // Needed after a plain move or a change of width, where layOutColumns() returns early
        // because the height is the same.
        keepInside();
    }
    return QFrame::eventFilter(watched, event);
}

void DataTipWidget::moveEvent(QMoveEvent *event)
{
    QFrame::moveEvent(event);
    keepInside();
}

void DataTipWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    keepInside();
}
