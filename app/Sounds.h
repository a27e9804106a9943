#pragma once

#include <QString>

// Notification sounds: a process-wide table from event number to WAV file name in the share
// folder's "sounds", and one flag that switches all of them on or off.
void initSoundNames();
QString soundName(int event);
void playSound(const QString &fileName);

bool soundsEnabled();
void setSoundsEnabled(bool enabled);
