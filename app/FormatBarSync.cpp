/*
 * Passes pen, brush and extend-line choices between the tool bars and the drawing selected on the
 * active chart, and stores such choices as preset files. Going out, a click or a loaded preset
 * reaches the selection through the chart or through setDrawingOptionOnActivePlotItem. Coming
 * back, a chart's selectionChanged leads to updateControlPanelDisplay, which fills the bars from
 * the last selected item. The active chart is asked for anew on each use, so it may change or be
 * null between calls. The tool bars hold the current style; presets are built from them, not from
 * the drawing.
 */
#include "app/FormatBarSync.h"

#include "shell/PlainMessageBox.h"
#include "shell/SaveFileName.h"

#include "app/MainWindowToolBars.h"
#include "chart/AutoReplotGuard.h"
#include "chart/PlotMarker.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/Fib.h"
#include "chart/drawings/FibExtension.h"
#include "chartwindow/ChartPaneEditor.h"
#include "chartwindow/QTAChartChart.h"
#include "chartwindow/QwtPlotItemWeakPointer.h"
#include "studies/BrushToolSet.h"
#include "shell/Folders.h"
#include "studies/PenToolSet.h"
#include "studies/SaveStylePresetDialog.h"
#include "studies/StylePreset.h"
#include "studies/StyledLevelListEditDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>

using drawingobjects::AbstractDrawing;

namespace {

// Gives null for a null chart, a chart with no selected pane and an empty selection alike, so
// callers need just one test.
QwtPlotItem *lastSelectedItem(QTAChartChart *chart)
{
    QTAChartPlot *pane = chart ? chart->selectedPlot() : nullptr;
    if (!pane)
        return nullptr;
    const QList<QwtPlotItem *> items = ChartPaneEditor::selectedItems(pane);
    return items.isEmpty() ? nullptr : items.last();
}

} // namespace

// The tool sets, boxes, menu and button of bars are used at once, so they must exist before this
// object is made.
FormatBarSync::FormatBarSync(MainWindowToolBars *bars, std::function<QTAChartChart *()> activeChart, QObject *parent)
    : QObject(parent), m_bars(bars), m_activeChart(std::move(activeChart))
{
    connect(bars->penToolSet(), &PenToolSet::penSelected, this, &FormatBarSync::onPenSelected);
    connect(bars->brushToolSet(), &BrushToolSet::brushSelected, this, &FormatBarSync::onBrushSelected);
    // Only user clicks change drawings; boxes set by code (selection, presets) do not.
    connect(bars->extendLeftCheckBox(), &QCheckBox::clicked, this, &FormatBarSync::onExtendLeftChanged);
    connect(bars->extendRightCheckBox(), &QCheckBox::clicked, this, &FormatBarSync::onExtendRightChanged);
    connect(bars->stylesMenu(), &QMenu::aboutToShow, this, &FormatBarSync::slotAboutToShowStylePresetMenu);
    connect(bars->levelsButton(), &QPushButton::clicked, this, &FormatBarSync::onLevelsEditClicked);
}

// Call it once per chart: a second call would connect again and run the handler twice for each
// change. Qt drops the connection when the chart is destroyed.
void FormatBarSync::addChart(QTAChartChart *chart)
{
    connect(chart, &QTAChartChart::selectionChanged, this, &FormatBarSync::onPlotItemSelectionChanged);
}

void FormatBarSync::onPenSelected(QPen pen)
{
    if (QTAChartChart *chart = m_activeChart())
        chart->setItemPen(pen);
}

void FormatBarSync::onBrushSelected(QBrush brush)
{
    if (QTAChartChart *chart = m_activeChart())
        chart->setItemBrush(brush);
}

void FormatBarSync::onExtendLeftChanged(bool checked)
{
    setDrawingOptionOnActivePlotItem(AbstractDrawing::ExtendLeft, checked);
}

void FormatBarSync::onExtendRightChanged(bool checked)
{
    setDrawingOptionOnActivePlotItem(AbstractDrawing::ExtendRight, checked);
}

// With items A and B selected, in that order, only B gets the flag, and only if it is a drawing.
void FormatBarSync::setDrawingOptionOnActivePlotItem(int flag, bool checked)
{
    QTAChartChart *chart = m_activeChart();
    QTAChartPlot *pane = chart ? chart->selectedPlot() : nullptr;
    if (!pane)
        return;
    AutoReplotGuard guard(pane); // refreshes the pane on the way out
    const QList<QwtPlotItem *> items = ChartPaneEditor::selectedItems(pane);
    if (!items.isEmpty())
        if (auto *drawing = dynamic_cast<AbstractDrawing *>(items.last()))
            drawing->setDrawingOption(flag, checked);
}

// The chart is known only through sender(), so a direct call does nothing. Changes on a chart in
// the background are ignored.
void FormatBarSync::onPlotItemSelectionChanged()
{
    auto *chart = qobject_cast<QTAChartChart *>(sender());
    if (chart && chart == m_activeChart())
        updateControlPanelDisplay(chart);
}

void FormatBarSync::updateControlPanelDisplay(QTAChartChart *chart)
{
    if (!chart)
        chart = m_activeChart();
    QwtPlotItem *item = lastSelectedItem(chart);
    // With nothing selected only the levels button goes; the pen, brush and extend boxes keep
    // their last values.
    if (!item) {
        showLevelsButton(false);
        return;
    }
    if (auto *drawing = dynamic_cast<AbstractDrawing *>(item)) {
        const int type = drawing->drawingType();
        // For drawing types outside this list the brush bar keeps the value it had.
        if (QList<int>{4, 5, 10, 15, 19}.contains(type))
            m_bars->brushToolSet()->setBrush(drawing->brush());
        m_bars->penToolSet()->setPen(drawing->pen());
        // The two lists differ: type 0 shows both extend boxes, type 30 only the left one and type
        // 3 only the right one. This visibility also decides which extend parts saveStylePresetAs
        // offers.
        const bool left = QList<int>{0, 9, 23, 30}.contains(type);
        m_bars->extendLeftAction()->setVisible(left);
        if (left)
            m_bars->extendLeftCheckBox()->setChecked(drawing->drawingOptions() & AbstractDrawing::ExtendLeft);
        const bool right = QList<int>{0, 3, 9, 12, 13, 14, 17, 23, 27}.contains(type);
        m_bars->extendRightAction()->setVisible(right);
        if (right)
            m_bars->extendRightCheckBox()->setChecked(drawing->drawingOptions() & AbstractDrawing::ExtendRight);
        // These are the same two types that onLevelsEditClicked accepts; keep both tests in step.
        showLevelsButton(type == 3 || type == 17);
        return;
    }
    if (auto *marker = dynamic_cast<PlotMarker *>(item)) {
        // A marker with a line shows that line's pen. One without a line but with text shows the
        // label's background as brush and its text colour as a pen of width 1. With neither, both
        // bars stay as they were.
        if (marker->lineStyle() != QwtPlotMarker::NoLine) {
            m_bars->penToolSet()->setPen(marker->linePen());
        } else if (!marker->label().text().isEmpty()) {
            m_bars->brushToolSet()->setBrush(marker->label().backgroundBrush());
            m_bars->penToolSet()->setPen(QPen(marker->label().color(), 1));
        }
        m_bars->extendLeftAction()->setVisible(false);
        m_bars->extendRightAction()->setVisible(false);
    }
    showLevelsButton(false);
}

// Makes the folder, with its parents, when it is missing, so that listing and saving can both
// start from this path.
QString FormatBarSync::stylePresetFolder()
{
    const QString folder = dataDir(QStringLiteral("presets/styles"));
    QDir().mkpath(folder);
    return folder;
}

void FormatBarSync::slotAboutToShowStylePresetMenu()
{
    QMenu *menu = m_bars->stylesMenu();
    // Clearing deletes the entries the menu owns along with their connections, so reopening does
    // not pile up duplicates.
    menu->clear();
    const QFileInfoList files = QDir(stylePresetFolder())
                                    .entryInfoList({QStringLiteral("*.json"), QStringLiteral("*.ini")},
                                                   QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        QAction *entry = menu->addAction(file.baseName());
        // The label lacks the folder and suffix, so the full path travels in the action's data for
        // slotLoadStylePreset to read.
        entry->setData(file.absoluteFilePath());
        connect(entry, &QAction::triggered, this, &FormatBarSync::slotLoadStylePreset);
    }
    menu->addSeparator();
    QAction *save = menu->addAction(QCoreApplication::translate("VantorelMainWindow", "Save Style Preset..."));
    connect(save, &QAction::triggered, this, &FormatBarSync::saveStylePresetJson);
}

void FormatBarSync::slotLoadStylePreset()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        loadStylePreset(action->data().toString());
}

// The file is read in full before anything is touched, so a failed read leaves the bars, the
// selection and the remembered name unchanged. Without an active chart the bars still take the
// style.
bool FormatBarSync::loadStylePreset(const QString &path)
{
    QString error;
    const std::optional<StylePreset> preset = StylePreset::readFile(path, &error);
    if (!preset) {
        // Chosen from the menu: nothing changing would leave the user guessing.
        PlainMessageBox::warning(m_bars->window(), tr("Load Style Preset"),
                                 tr("The style preset \"%1\" was not loaded. %2")
                                     .arg(QFileInfo(path).completeBaseName(), error));
        return false;
    }
    // Offered as the name at the next save. baseName stops at the first dot: "Trend.v2.json" gives
    // "Trend".
    m_lastStylePresetName = QFileInfo(path).baseName();
    QTAChartChart *chart = m_activeChart();
    // Each part is optional; one missing from the preset leaves the current value alone.
    if (preset->pen) {
        m_bars->penToolSet()->setPen(*preset->pen);
        if (chart)
            chart->setItemPen(*preset->pen);
    }
    if (preset->brush) {
        m_bars->brushToolSet()->setBrush(*preset->brush);
        if (chart)
            chart->setItemBrush(*preset->brush);
    }
    if (preset->extendLeft) {
        m_bars->extendLeftCheckBox()->setChecked(*preset->extendLeft);
        // setChecked does not emit clicked, so the drawing has to be told separately.
        setDrawingOptionOnActivePlotItem(AbstractDrawing::ExtendLeft, *preset->extendLeft);
    }
    if (preset->extendRight) {
        m_bars->extendRightCheckBox()->setChecked(*preset->extendRight);
        setDrawingOptionOnActivePlotItem(AbstractDrawing::ExtendRight, *preset->extendRight);
    }
    return true;
}

// Parts not chosen stay unset, which loadStylePreset later takes as "leave as it is".
StylePreset FormatBarSync::currentStylePreset(bool stroke, bool fill, bool extendLeft, bool extendRight) const
{
    StylePreset preset;
    if (stroke)
        preset.pen = m_bars->penToolSet()->pen();
    if (fill)
        preset.brush = m_bars->brushToolSet()->brush();
    if (extendLeft)
        preset.extendLeft = m_bars->extendLeftCheckBox()->isChecked();
    if (extendRight)
        preset.extendRight = m_bars->extendRightCheckBox()->isChecked();
    return preset;
}

void FormatBarSync::saveStylePresetJson()
{
    saveStylePresetAs(QStringLiteral(".json"));
}

void FormatBarSync::saveStylePreset()
{
    saveStylePresetAs(QStringLiteral(".ini"));
}

// The suffix sets both the file's ending and its format: ".ini" writes INI, anything else JSON.
void FormatBarSync::saveStylePresetAs(const QString &suffix)
{
    SaveStylePresetDialog dialog(m_bars->optionsBar()->window());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setNameDialogText(m_lastStylePresetName);
    dialog.setExtendLeftEnabled(m_bars->extendLeftAction()->isVisible());
    dialog.setExtendRightEnabled(m_bars->extendRightAction()->isVisible());
    // Accepting with an empty name counts as cancelling.
    if (dialog.exec() != QDialog::Accepted || dialog.nameDialogText().isEmpty())
        return;
    QString name = dialog.nameDialogText();
    // "Blue" becomes "Blue.json" while "Blue.json" stays. This comes before the replace question,
    // which must ask about the final path.
    if (!name.endsWith(suffix))
        name += suffix;
    // An extend box that is hidden may still hold the value of an earlier selection, so its part
    // is kept only when it was enabled in the dialog as well as ticked.
    const StylePreset preset = currentStylePreset(dialog.includeStroke(), dialog.includeFill(),
                                                  dialog.isExtendLeftEnabled() && dialog.includeExtendLeft(),
                                                  dialog.isExtendRightEnabled() && dialog.includeExtendRight());
    const QString path = QDir(stylePresetFolder()).filePath(name);
    if (!SaveFileName::mayReplace(dialog.parentWidget(), dialog.windowTitle(), path))
        return;
    const bool written = suffix == QLatin1String(".ini") ? preset.writeIniFile(path) : preset.writeJsonFile(path);
    if (!written)
        PlainMessageBox::warning(dialog.parentWidget(), dialog.windowTitle(),
                                 tr("The style preset could not be written to %1.").arg(QDir::toNativeSeparators(path)));
}

void FormatBarSync::showLevelsButton(bool show)
{
    m_bars->levelsAction()->setVisible(show);
    m_bars->levelsButton()->setEnabled(show);
}

void FormatBarSync::onLevelsEditClicked()
{
    QTAChartChart *chart = m_activeChart();
    // A dynamic_cast of null gives null, so an empty selection falls through to the return below.
    auto *drawing = dynamic_cast<AbstractDrawing *>(lastSelectedItem(chart));
    auto *retracement = dynamic_cast<drawingobjects::Fib *>(drawing);
    auto *extension = dynamic_cast<drawingobjects::FibExtension *>(drawing);
    if (!drawing || (drawing->drawingType() != 3 && drawing->drawingType() != 17) || !(retracement || extension))
        return;
    // The drawing may go (erased, its chart closed) while the editor is open: it then closes as cancelled.
    QwtPlotItemWeakPointer guarded(drawing);
    // exec() runs a nested event loop in which the parent window may be destroyed and take the
    // dialog with it; the QPointer then turns null.
    QPointer<StyledLevelListEditDialog> dialog = new StyledLevelListEditDialog(m_bars->optionsBar()->window());
    connect(&guarded, &QwtPlotItemWeakPointer::detached, dialog.data(), &QDialog::reject);
    dialog->setWindowModality(Qt::WindowModal);
    // The two settings are opposites: PerLineColors set means the stroke colour is not used for
    // the levels. The result is inverted again when stored.
    dialog->setUseStrokeColor(!(drawing->drawingOptions() & AbstractDrawing::PerLineColors));
    dialog->setLevels(retracement ? retracement->levels() : extension->levels());
    const int result = dialog->exec();
    // The dialog and the drawing must both have outlived exec() before either is used; guarded is
    // false once the drawing is gone.
    if (dialog && result == QDialog::Accepted && guarded) {
        AutoReplotGuard replot(drawing->plot());
        drawing->setDrawingOption(AbstractDrawing::PerLineColors, !dialog->useStrokeColor());
        if (retracement)
            retracement->setLevels(dialog->levels());
        else
            extension->setLevels(dialog->levels());
    }
    // Does nothing if the dialog was already destroyed with its parent.
    delete dialog;
}
