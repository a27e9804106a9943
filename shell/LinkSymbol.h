#pragma once

#include "marketdata/ChartSymbol.h"

#include <QObject>

// The link-channel state of one document: channel 0 is unlinked, 1 to 4 are channels.
// The main window relays symbolChanged to every LinkSymbol of its documents through
// changeSymbol; those on the same channel with another symbol emit activate.
class LinkSymbol : public QObject
{
    Q_OBJECT
public:
    explicit LinkSymbol(QObject *parent = nullptr);

    int channel() const { return m_channel; }
    fx::ChartSymbol symbol() const { return m_symbol; }

public slots:
    void setChannel(int channel);
    void setSymbol(fx::ChartSymbol symbol);
    void changeSymbol(int channel, fx::ChartSymbol symbol);

signals:
    void symbolChanged(int channel, fx::ChartSymbol symbol);
    void channelChanged(int channel);
    void activate(fx::ChartSymbol symbol);

private:
    int m_channel = 0;
    fx::ChartSymbol m_symbol;
};
