#pragma once

#include "chartwindow/QTAChartChart.h"

#include <QDialog>

#include <memory>

namespace Ui {
class QtaChartEditDialog;
}

// "Chart Properties": a live panel over one chart. Every change applies at once, and changes
// made elsewhere show at once (the axis fonts excepted). Its parent is the chart; it deletes
// itself when closed.
class QtaChartEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit QtaChartEditDialog(QWidget *parent);
    ~QtaChartEditDialog() override;

private slots:
    void updateWindowTitle();
    void mapToShowDataTipsChanged(bool arg);
    void mapFromShowDataTipsChanged(VisibilityMode mode);
    void setYRightAxisFont(QFont font);
    void setXBottomAxisFont(QFont font);

private:
    // Reached by their buttons' clicked() (typed connections).
    void on_yAxisFont_clicked();
    void on_resetValueScaleFont_clicked();
    void on_timeScaleFont_clicked();
    void on_resetTimeScaleFont_clicked();
    void openFontDialog(int axisId);

    QTAChartChart *chart() const;

    std::unique_ptr<Ui::QtaChartEditDialog> m_ui;
};
