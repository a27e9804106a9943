#pragma once

#include <QString>

// One line typed into the quote bar: "c SYMBOL" opens a chart, "s SYMBOL" puts the symbol
// into the active chart, "i CODE" changes the active chart's interval; anything else names
// an instrument, optionally as FEED:SYMBOL.
struct QuoteCommand
{
    enum Kind { ShowInstrument, NewChart, ReplaceChartInstrument, ReplaceChartInterval };

    Kind kind = ShowInstrument;
    QString argument; // symbol (upper case) or interval code (as typed)
    QString dataFeed; // for ShowInstrument: the feed, "Haverlund" unless the text names one

    static QuoteCommand parse(const QString &text);
};
