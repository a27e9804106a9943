#include "chartwindow/DataTipWidget.h"

#include "chart/NumberFormat.h"
#include "chartwindow/DataTipRowWidget.h"
#include "chartwindow/Draggable.h"
#include "chartwindow/QTAChartChart.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace {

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
      m_rowLayout(new QVBoxLayout(this))
{
    setAutoFillBackground(true);
    setFrameShape(QFrame::Box);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(0);
    m_rowLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_rowLayout->addStrut(150);
    m_rowLayout->addWidget(m_dateRow);
    m_rowLayout->addWidget(m_timeRow);
    m_dateRow->nameLabel()->hide();
    m_timeRow->nameLabel()->hide();
    setMouseTracking(true);
    m_draggable->setEnabled(true);
}

DataTipWidget::~DataTipWidget() = default;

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
    m_hasBar = false;
    m_barIndex = 0;
    if (m_visibilityMode == 2)
        updateRows();
}

void DataTipWidget::setBarIndex(int index)
{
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
    const int bar = m_hasBar ? m_barIndex : count - 1;
    DataTipData data;
    if (wanted && m_chart)
        data = m_chart->dataTipData(bar);
    // A bar without a time is no bar (the chart has no bars yet, or too few to place one beyond
    // them): the tip shows nothing rather than the start of 1970.
    const bool hasData = wanted && data.time() != 0;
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

    QVector<DataTipRowWidget *> spare = m_valueRows;
    for (DataTipRowWidget *row : qAsConst(spare))
        m_rowLayout->removeWidget(row);
    m_valueRows.clear();
    const QVector<DataTipValue> rows = data.rows();
    int reused = 0;
    for (const DataTipValue &v : rows) {
        DataTipRowWidget *row = reused < spare.size() ? spare.at(reused++) : new DataTipRowWidget(this);
        row->nameLabel()->setText(v.name());
        row->valueLabel()->setText(v.hasValue() ? formatNumber(locale(), v.value(), v.precision()) : m_naText);
        row->setPalette(textPalette(v.hasColor() ? v.color() : m_textColor));
        QFont nameFont;
        if (v.isHeader()) {
            row->nameLabel()->setAlignment(Qt::AlignCenter);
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
}
