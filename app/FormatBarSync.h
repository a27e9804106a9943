#pragma once

#include "studies/StylePreset.h"

#include <QBrush>
#include <QObject>
#include <QPen>

#include <functional>

class MainWindowToolBars;

class QTAChartChart;

// Keeps the format bar and the active chart's selection in step: bar changes restyle the
// selected drawings, and a new selection loads its style into the bar.
class FormatBarSync : public QObject
{
    Q_OBJECT

public:
    FormatBarSync(MainWindowToolBars *bars, std::function<QTAChartChart *()> activeChart, QObject *parent);

    // Joins a new chart: its selection changes reach the bar while it is the active one.
    void addChart(QTAChartChart *chart);

public slots:
    void onPenSelected(QPen pen);
    void onBrushSelected(QBrush brush);
    void onExtendLeftChanged(bool checked);
    void onExtendRightChanged(bool checked);
    // Sets or clears an option bit of the last selected drawing of the active chart.
    void setDrawingOptionOnActivePlotItem(int flag, bool checked);
    // Loads the last selected item of the chart (the active one without argument) into the bar.
    void updateControlPanelDisplay(QTAChartChart *chart = nullptr);

    // Style presets: the Styles menu lists the preset folder each time it opens.
    void slotAboutToShowStylePresetMenu();
    void slotLoadStylePreset();
    // Loads a preset file into the bar and onto the active chart's selection.
    bool loadStylePreset(const QString &path);
    // Ask a name and the parts to keep, then write the bar's style as a JSON or an INI preset.
    void saveStylePresetJson();
    void saveStylePreset();
    // Edits the levels of the selected Fibonacci retracement or extension in the level editor.
    void onLevelsEditClicked();
    // The preset the bar's current values make, with the parts chosen.
    StylePreset currentStylePreset(bool stroke, bool fill, bool extendLeft, bool extendRight) const;
    QString lastStylePresetName() const { return m_lastStylePresetName; }
    static QString stylePresetFolder();

private slots:
    void onPlotItemSelectionChanged();

private:
    void saveStylePresetAs(const QString &suffix);
    void showLevelsButton(bool show);

    MainWindowToolBars *m_bars;
    std::function<QTAChartChart *()> m_activeChart;
    QString m_lastStylePresetName;
};
