#pragma once

#include "chart/ColorScheme.h"
#include "marketdata/DataIntervalType.h"

#include <QStringList>

#include <functional>

class ChartAlertService;
class ChartSession;
class IndicatorPlot;
class QWidget;
class QwtPlotItem;

namespace hvdata {
class IPriceHistoryMediator;
}

// What a chart document needs of the program around it. The application fills one set once
// and hands it to every chart it creates; every member may be empty (tests, tools), and the
// chart then does without that service.
struct ChartServices
{
    // The broker session: instruments and the tables-loaded state.
    ChartSession *session = nullptr;
    // History pages, live prices and the default data feed.
    hvdata::IPriceHistoryMediator *mediator = nullptr;
    // The bars a history page holds per interval unit (the user's setting).
    std::function<int(hvdata::marketdata::DataIntervalType)> barsToLoad;
    // The interval codes offered by the interval chooser and menu, in order.
    QStringList intervals;
    // The application's current colour scheme (charts follow the application's theme).
    std::function<ColorScheme()> colorScheme;
    // The price alerts behind "Create Alarm".
    ChartAlertService *alerts = nullptr;
    // Opens the settings dialog of a study the chart cannot edit itself (script studies);
    // true when it did.
    std::function<bool(IndicatorPlot *study, QWidget *parent)> editStudy;
    // Opens the editor of a drawing or marker (the text dialog of a text marker); true when it
    // did. Items without one get a message that they have nothing to edit.
    std::function<bool(QwtPlotItem *item, QWidget *parent)> editDrawing;
};
