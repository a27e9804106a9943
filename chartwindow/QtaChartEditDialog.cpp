/*
 * Edits the display options, price pane scaling and axis fonts of the chart that is the dialog's
 * parent. The constructor copies the chart's state into the controls and then connects both
 * directions, so a change made here reaches the chart at once and a change made elsewhere shows up
 * here. Accepting and rejecting therefore both just close the dialog. Fonts take another path: a
 * font dialog or a reset button ends in one setter per axis, which updates the button text and the
 * chart together.
 */
#include "chartwindow/QtaChartEditDialog.h"

#include "chart/QTAChartPlot.h"
#include "ui_QtaChartEditDialog.h"

#include <QApplication>
#include <QFontDialog>
#include <qwt_plot.h>

QtaChartEditDialog::QtaChartEditDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::QtaChartEditDialog)
{
    m_ui->setupUi(this);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->yAxisFont, &QPushButton::clicked, this, &QtaChartEditDialog::on_yAxisFont_clicked);
    connect(m_ui->resetValueScaleFont, &QToolButton::clicked, this, &QtaChartEditDialog::on_resetValueScaleFont_clicked);
    connect(m_ui->timeScaleFont, &QPushButton::clicked, this, &QtaChartEditDialog::on_timeScaleFont_clicked);
    connect(m_ui->resetTimeScaleFont, &QToolButton::clicked, this, &QtaChartEditDialog::on_resetTimeScaleFont_clicked);
    // The dialog deletes itself when it closes, so it has to be created with new and a plain
    // pointer to it must not be kept.
    setAttribute(Qt::WA_DeleteOnClose);

    QTAChartChart *c = chart();
    // Without a chart as parent the option controls stay unconnected; the font slots stay
    // connected and check for the chart themselves.
    if (!c)
        return;
    QTAChartPlot *price = c->pricePane();

    // Load first, connect after: opening the dialog writes nothing to the chart.
    m_ui->showDataTips->setChecked(c->showDataTips() != 0);
    m_ui->showGrid->setChecked(c->showGrid());
    m_ui->showLegend->setChecked(c->showLegend());
    m_ui->showWatermark->setChecked(c->showWatermark());
    m_ui->showStudiesTabbed->setChecked(c->showStudiesTabbed());
    // These scaling and shift settings are read from and written to the price pane alone, not the
    // indicator panes.
    m_ui->autoScale->setChecked(price->autoScale());
    m_ui->ensureLastVisible->setChecked(price->ensureLastVisible());
    m_ui->shift->setChecked(price->chartShiftEnabled());
    {
        const QSignalBlocker blocker(m_ui->marginRight);
        m_ui->marginRight->setValue(price->chartShiftAmount());
    }
    m_ui->yAxisFont->setText(c->axisFont(QwtPlot::yRight).toString());
    m_ui->timeScaleFont->setText(c->axisFont(QwtPlot::xBottom).toString());

    // Chart to dialog. Together with the connections below this forms a loop, which ends because a
    // check box or spin box signals only when its value really changes.
    connect(c, &QTAChartChart::showDataTipsChanged, this, &QtaChartEditDialog::mapFromShowDataTipsChanged);
    connect(c, &QTAChartChart::showGridChanged, m_ui->showGrid, &QCheckBox::setChecked);
    connect(c, &QTAChartChart::showLegendChanged, m_ui->showLegend, &QCheckBox::setChecked);
    connect(c, &QTAChartChart::showWatermarkChanged, m_ui->showWatermark, &QCheckBox::setChecked);
    connect(c, &QTAChartChart::showStudiesTabbedChanged, m_ui->showStudiesTabbed, &QCheckBox::setChecked);
    connect(price, &QTAChartPlot::autoScaleChanged, m_ui->autoScale, &QCheckBox::setChecked);
    connect(price, &QTAChartPlot::ensureLastVisibleChanged, m_ui->ensureLastVisible, &QCheckBox::setChecked);
    connect(price, &QTAChartPlot::chartShiftEnabledChanged, m_ui->shift, &QCheckBox::setChecked);
    connect(price, &QTAChartPlot::chartShiftAmountChanged, m_ui->marginRight, &QSpinBox::setValue);

    connect(m_ui->showDataTips, &QCheckBox::toggled, this, &QtaChartEditDialog::mapToShowDataTipsChanged);
    connect(m_ui->showGrid, &QCheckBox::toggled, c, &QTAChartChart::setShowGrid);
    connect(m_ui->showLegend, &QCheckBox::toggled, c, &QTAChartChart::setShowLegend);
    connect(m_ui->showWatermark, &QCheckBox::toggled, c, &QTAChartChart::setShowWatermark);
    connect(m_ui->showStudiesTabbed, &QCheckBox::toggled, c, &QTAChartChart::setShowStudiesTabbed);
    connect(m_ui->autoScale, &QCheckBox::toggled, price, &QTAChartPlot::setAutoScale);
    connect(m_ui->ensureLastVisible, &QCheckBox::toggled, price, &QTAChartPlot::setEnsureLastVisible);
    connect(m_ui->shift, &QCheckBox::toggled, price, &QTAChartPlot::setChartShiftEnabled);
    connect(m_ui->marginRight, qOverload<int>(&QSpinBox::valueChanged), price, &QTAChartPlot::setChartShiftAmount);
    // Connected last and not called here, so the form's own title stays until the first change of
    // tab.
    connect(m_ui->tabWidget, &QTabWidget::currentChanged, this, &QtaChartEditDialog::updateWindowTitle);
}

QtaChartEditDialog::~QtaChartEditDialog() = default;

QTAChartChart *QtaChartEditDialog::chart() const
{
    // Null when the parent is not a chart, so callers test the result before using it.
    return qobject_cast<QTAChartChart *>(parentWidget());
}

void QtaChartEditDialog::updateWindowTitle()
{
    setWindowTitle(m_ui->tabWidget->tabText(m_ui->tabWidget->currentIndex()));
}

void QtaChartEditDialog::mapToShowDataTipsChanged(bool arg)
{
    // The box has two states for three modes: ticking it gives mode 1, and mode 2 cannot be chosen
    // here.
    if (QTAChartChart *c = chart())
        c->setShowDataTips(arg ? 1 : 0);
}

void QtaChartEditDialog::mapFromShowDataTipsChanged(VisibilityMode mode)
{
    // Modes 1 and 2 both tick the box, so a change between them toggles nothing and writes nothing
    // back.
    m_ui->showDataTips->setChecked(mode != 0);
}

// Returns at once; the chosen font arrives later through fontSelected, which a cancelled dialog
// does not emit. Any axis other than yRight is handled as the bottom axis.
void QtaChartEditDialog::openFontDialog(int axisId)
{
    QTAChartChart *c = chart();
    if (!c)
        return;
    auto *dialog = new QFontDialog(this);
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setCurrentFont(c->axisFont(axisId));
    if (axisId == QwtPlot::yRight)
        connect(dialog, &QFontDialog::fontSelected, this, &QtaChartEditDialog::setYRightAxisFont);
    else
        connect(dialog, &QFontDialog::fontSelected, this, &QtaChartEditDialog::setXBottomAxisFont);
    // Brings this dialog back to the front however the font dialog ended.
    connect(dialog, &QFontDialog::finished, this, &QWidget::raise);
    dialog->show();
}

void QtaChartEditDialog::on_yAxisFont_clicked()
{
    openFontDialog(QwtPlot::yRight);
}

void QtaChartEditDialog::on_timeScaleFont_clicked()
{
    openFontDialog(QwtPlot::xBottom);
}

void QtaChartEditDialog::on_resetValueScaleFont_clicked()
{
    QFont font = QApplication::font();
    // The reset takes the application's font but sets the size to 10 points, so a 9 point
    // application font still gives 10 here.
    font.setPointSize(10);
    setYRightAxisFont(font);
}

void QtaChartEditDialog::on_resetTimeScaleFont_clicked()
{
    QFont font = QApplication::font();
    font.setPointSize(10);
    setXBottomAxisFont(font);
}

void QtaChartEditDialog::setYRightAxisFont(QFont font)
{
    // No signal of the chart reports a font change to this dialog, so the button text is set here;
    // picking and resetting both go through this setter to keep text and axis in step.
    m_ui->yAxisFont->setText(font.toString());
    if (QTAChartChart *c = chart())
        c->setAxisFont(QwtPlot::yRight, font);
}

void QtaChartEditDialog::setXBottomAxisFont(QFont font)
{
    m_ui->timeScaleFont->setText(font.toString());
    if (QTAChartChart *c = chart())
        c->setAxisFont(QwtPlot::xBottom, font);
}
