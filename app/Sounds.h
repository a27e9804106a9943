#pragma once

#include <QString>

// Notification sounds: a process-wide table from event number to WAV file name in the share
// folder's "sounds", and one flag that switches all of them on or off.
void initSoundNames();
QString soundName(int event);
void playSound(const QString &fileName);

class QSoundEffect;
// The effect that plays the file at `path`: one for the run, kept to its end.
QSoundEffect *soundEffectFor(const QString &path);

bool soundsEnabled();
void setSoundsEnabled(bool enabled);
