#include "workspace/Autosaver.h"

#include <QTimer>

namespace {
constexpr int kMinute = 60000;
}

Autosaver::Autosaver(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kMinute);
    connect(m_timer, &QTimer::timeout, this, &Autosaver::timedOut);
}

bool Autosaver::isEnabled() const
{
    return m_timer->isActive();
}

int Autosaver::interval() const
{
    return m_timer->interval() / kMinute;
}

void Autosaver::triggerSave()
{
    QTimer::singleShot(0, this, &Autosaver::timedOut);
}

void Autosaver::setEnabled(bool arg)
{
    if (m_timer->isActive() == arg)
        return;
    if (arg)
        m_timer->start();
    else
        m_timer->stop();
    emit enabledChanged(arg);
}

void Autosaver::setInterval(int min)
{
    if (interval() == min || min <= 0)
        return;
    // QTimer::setInterval restarts a running timer with the new period.
    m_timer->setInterval(min * kMinute);
    emit intervalChanged(min);
}

void Autosaver::setLastSaved(QDateTime arg)
{
    if (arg == m_lastSaved)
        return;
    m_lastSaved = arg;
    emit lastSavedChanged(arg);
}

void Autosaver::timedOut()
{
    // Every tick saves: a save by a switch or a close in between does not make the next one moot.
    // The save marks lastSaved itself, and only once it succeeded: a failed save is no save.
    emit save();
}
