#include "app/Sounds.h"

#include "shell/Folders.h"

#include <QHash>
#include <QSound>

namespace {

QHash<int, QString> &soundTable()
{
    static QHash<int, QString> table;
    return table;
}

bool g_soundsEnabled = true;

} // namespace

void initSoundNames()
{
    QHash<int, QString> &table = soundTable();
    // 0 and 1 are used crosswise: the Disconnected state plays "connect.wav".
    table.insert(0, QStringLiteral("connect.wav"));
    table.insert(1, QStringLiteral("disconnect.wav"));
    table.insert(2, QStringLiteral("alert.wav"));
    table.insert(3, QStringLiteral("order-complete.wav"));
    table.insert(4, QStringLiteral("order-fail.wav"));
    table.insert(5, QStringLiteral("order-modified.wav"));
    table.insert(6, QStringLiteral("trade.wav"));
    table.insert(7, QStringLiteral("close-trade.wav"));
}

QString soundName(int event)
{
    return soundTable().value(event);
}

void playSound(const QString &fileName)
{
    if (!g_soundsEnabled)
        return;
    QSound::play(QStringLiteral("%1/%2").arg(shareDir(QStringLiteral("sounds")), fileName));
}

bool soundsEnabled()
{
    return g_soundsEnabled;
}

void setSoundsEnabled(bool enabled)
{
    g_soundsEnabled = enabled;
}
