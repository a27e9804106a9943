#pragma once

#include "chartwindow/ChartServices.h"
#include "chartwindow/OverlayServices.h"
#include "marketdata/CandleStream.h"
#include "scripting/ScriptingServices.h"
#include "tables/EditDialogOpener.h"

#include <functional>
#include <memory>

class ChartStudyFactory;
class QNetworkAccessManager;
class RssChannelModel;

namespace hvdata {
class IPriceHistoryMediator;
}

// What the application hands to the objects of the lower libraries that the windows create.
// VantorelApplication::initialise fills it in one place; each main window passes its parts on
// to the panes, tickets and documents it creates. An empty member leaves that service off.
struct ApplicationServices
{
    // tables: the order and trade panes open the edit dialogs of order entry.
    EditDialogOpener editDialogs;
    // trading: symbols picked in the tickets' symbol search get this mediator's default feed;
    // marketdata: chart streams load their history from it.
    hvdata::IPriceHistoryMediator *dataFeeds = nullptr;
    // marketdata: chart streams load the user's bar count per interval unit.
    CandleStream::BarsToLoad barsToLoad;
    // chartwindow: what every chart document needs of the program.
    ChartServices charts;
    // chartwindow: the studies that chart files and templates name.
    std::shared_ptr<ChartStudyFactory> chartStudies;
    // scripting: the session, the user's folders, the colour scheme and the study editor's chart.
    ScriptingServices scripting;
    // news: the channel list that every news window shares, made on first use, and the network
    // manager the feeds are fetched with.
    std::function<RssChannelModel *()> newsChannels;
    QNetworkAccessManager *network = nullptr;
    // chartwindow: the trading overlays, the pivots and the price alerts with their pane.
    OverlayServices overlays;
};
