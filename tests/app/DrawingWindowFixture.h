#pragma once

#include "app/MainWindowCharts.h"
#include "app/MainWindowToolBars.h"
#include "app/VantorelMainWindow.h"
#include "app/VantorelMainWindowForm.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/interaction/ChartPaneToolSet.h"
#include "chart/interaction/PlotPicker.h"
#include "chartwindow/QTAChartChart.h"

#include <QAction>
#include <QCoreApplication>
#include <QTest>

// A shown main window with one new chart, for tests that draw with the window's tools.
class DrawingWindowFixture
{
protected:
    VantorelMainWindow *window = nullptr;
    Ui::VantorelMainWindow *ui = nullptr;
    QTAChartChart *chart = nullptr;

    bool openWindow()
    {
        window = new VantorelMainWindow(nullptr);
        window->resize(1200, 800);
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        ui = window->form();
        ui->actionNewChart->trigger();
        chart = window->charts()->activeChart();
        return chart != nullptr;
    }

    void closeWindow()
    {
        delete window;
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    MainWindowToolBars *bars() const { return window->findChild<MainWindowToolBars *>(); }

    QList<drawingobjects::AbstractDrawing *> drawings() const
    {
        QList<drawingobjects::AbstractDrawing *> list;
        for (QwtPlotItem *item : chart->pricePane()->drawings())
            if (auto *drawing = dynamic_cast<drawingobjects::AbstractDrawing *>(item))
                list << drawing;
        return list;
    }

    // A finished pick on the price pane, as the pane's picker reports it.
    void pick(const QVector<QPointF> &points)
    {
        emit ChartPaneToolSet::of(chart->pricePane())->picker()->selected(points);
    }

    static QVector<QPointF> points(int count)
    {
        QVector<QPointF> list;
        for (int i = 0; i < count; ++i)
            list << QPointF(100 + 10 * i, 1.1 + 0.001 * (i % 2));
        return list;
    }

    // Chooses the tool and picks `pointCount` points: the new drawing, or null when none came.
    drawingobjects::AbstractDrawing *draw(QAction *tool, int pointCount)
    {
        tool->trigger();
        const int before = drawings().size();
        pick(points(pointCount));
        return drawings().size() == before + 1 ? drawings().last() : nullptr;
    }
};
