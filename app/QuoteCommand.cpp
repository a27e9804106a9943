#include "app/QuoteCommand.h"
#include "marketdata/DataFeed.h"

#include <QStringList>

QuoteCommand QuoteCommand::parse(const QString &text)
{
    QuoteCommand command;
    // The prefixes are lower case and followed by exactly one blank; the rest of the line
    // is taken as it is (symbols in upper case, interval codes as typed).
    if (text.startsWith(QLatin1String("s "))) {
        command.kind = ReplaceChartInstrument;
        command.argument = text.toUpper().mid(2);
        return command;
    }
    if (text.startsWith(QLatin1String("c "))) {
        command.kind = NewChart;
        command.argument = text.toUpper().mid(2);
        return command;
    }
    if (text.startsWith(QLatin1String("i "))) {
        command.kind = ReplaceChartInterval;
        command.argument = text.mid(2);
        return command;
    }
    const QStringList parts = text.toUpper().split(QLatin1Char(':'));
    command.kind = ShowInstrument;
    if (parts.size() >= 2) {
        command.dataFeed = parts.at(0);
        command.argument = parts.at(1);
    } else {
        command.dataFeed = fx::brokerDataFeed();
        command.argument = parts.value(0);
    }
    return command;
}
