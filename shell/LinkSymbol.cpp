/*
 * Holds a channel and a symbol and emits signals only on a real change, which ends loops between
 * connected objects.
 */
#include "shell/LinkSymbol.h"

LinkSymbol::LinkSymbol(QObject *parent) : QObject(parent) {}

void LinkSymbol::setChannel(int channel)
{
    if (channel == m_channel)
        return;
    m_channel = channel;
    emit channelChanged(channel);
}

void LinkSymbol::setSymbol(fx::ChartSymbol symbol)
{
    if (symbol == m_symbol)
        return;
    // Stored before the signal goes out, so a relay back into changeSymbol finds the same symbol
    // and stays quiet.
    m_symbol = symbol;
    if (m_channel > 0)
        emit symbolChanged(m_channel, symbol);
}

void LinkSymbol::changeSymbol(int channel, fx::ChartSymbol symbol)
{
    // The stored symbol changes only when the participant, having switched, calls setSymbol.
    if (channel > 0 && channel == m_channel && symbol != m_symbol)
        emit activate(symbol);
}
