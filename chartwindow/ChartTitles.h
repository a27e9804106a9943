#pragma once

#include <QDateTime>
#include <QString>

// The texts by which a chart names what it shows: the sub-window title, the price pane's
// caption and watermark, and the time left of the current bar.
namespace ChartTitles {

// "Bid", "Ask", "Mid" for sides 0, 1, 2; empty for any other.
QString sideWord(int side);
// "EUR/USD, m5 Bid, Haverlund[*]"
QString windowTitle(const QString &symbol, const QString &interval, int side, const QString &dataFeed);
// "EUR/USD, m5"
QString caption(const QString &symbol, const QString &interval);
// The caption, and the symbol's display name on a second line when it has one.
QString watermark(const QString &symbol, const QString &interval, const QString &symbolName);
// "mm:ss" below an hour, "hh:mm:ss" below a day, "00:00" when due, empty without a bar end
// or a day or more ahead.
QString countdown(const QDateTime &barEnd, const QDateTime &nowUtc);

} // namespace ChartTitles
