#include "app/Sounds.h"

#include "shell/Folders.h"

#include <QHash>
#include <QSoundEffect>
#include <QUrl>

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

QSoundEffect *soundEffectFor(const QString &path)
{
    // One effect per file for the whole run, never destroyed: Qt's sample cache waits for its
    // loading thread whenever a sample loses its last effect, and that thread can miss the quit
    // it was given as it started (a race in Qt 5), which hung the program for good as a sound
    // that had played was deleted, at the latest at exit. The cache's own end quits it again.
    static auto *effects = new QHash<QString, QSoundEffect *>;
    QSoundEffect *&effect = (*effects)[path];
    if (!effect) {
        effect = new QSoundEffect;
        effect->setSource(QUrl::fromLocalFile(path));
    }
    return effect;
}

void playSound(const QString &fileName)
{
    if (!g_soundsEnabled)
        return;
    soundEffectFor(QStringLiteral("%1/%2").arg(shareDir(QStringLiteral("sounds")), fileName))->play();
}

bool soundsEnabled()
{
    return g_soundsEnabled;
}

void setSoundsEnabled(bool enabled)
{
    g_soundsEnabled = enabled;
}
