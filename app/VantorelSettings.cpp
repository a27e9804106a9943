/*
 * Stores the user settings and tells listeners when one changes. A setter with a signal first
 * compares the new value with the current one and returns if they are equal, so a slot that writes
 * the same value back does not start a loop. Quote counts are stored without a signal. The magnet
 * flag is read from and written to the chart library, and setting the locale also changes the
 * program's default QLocale.
 */
#include "app/VantorelSettings.h"

#include "chart/interaction/Magnet.h"

#include <QLocale>

#include <cmath>

VantorelSettings::VantorelSettings(QObject *parent)
    : QObject(parent)
{
    // Makes the pointer type known by name at run time, as queued connections need.
    qRegisterMetaType<VantorelSettings *>("VantorelSettings*");
}

bool VantorelSettings::magnetEnabled() const
{
    // The leading :: selects the chart library's function; without it this method would call
    // itself endlessly.
    return ::magnetEnabled();
}

int VantorelSettings::quotesCount(hvdata::marketdata::DataIntervalType unit) const
{
    // A unit that was never set reads as 0.
    return m_quotesCount.value(int(unit), 0);
}

int VantorelSettings::maximumQuotesCount(hvdata::marketdata::DataIntervalType unit)
{
    return unit == hvdata::marketdata::Second ? 300 : 600;
}

void VantorelSettings::setQuotesCount(hvdata::marketdata::DataIntervalType unit, int count)
{
    m_quotesCount.insert(int(unit), count);
}

void VantorelSettings::setStayInDrawingMode(bool on)
{
    if (m_stayInDrawingMode == on)
        return;
    m_stayInDrawingMode = on;
    emit stayInDrawingModeChanged(on);
}

void VantorelSettings::setMagnetEnabled(bool on)
{
    // The flag lives in the chart library so that every chart and settings object shares it.
    if (::magnetEnabled() == on)
        return;
    ::setMagnetEnabled(on);
    // Only this object announces the change; another settings object sharing the flag emits
    // nothing.
    emit magnetEnabledChanged(on);
}

void VantorelSettings::setAutosave(bool on)
{
    if (m_autosave == on)
        return;
    m_autosave = on;
    emit autosaveChanged(on);
}

void VantorelSettings::setSaveInterval(int minutes)
{
    if (m_saveInterval == minutes)
        return;
    m_saveInterval = minutes;
    emit saveIntervalChanged(minutes);
}

void VantorelSettings::setAutoloadWorkspace(bool on)
{
    if (m_autoloadWorkspace == on)
        return;
    m_autoloadWorkspace = on;
    emit autoloadWorkspaceChanged(on);
}

void VantorelSettings::setFontSize(double pointSize)
{
    // NaN never compares equal, so a change to or from NaN counts as a change.
    if (m_fontSize == pointSize)
        return;
    m_fontSize = pointSize;
    emit fontSizeChanged(pointSize);
}

void VantorelSettings::setEnablePriceStreamServer(bool on)
{
    if (m_enablePriceStreamServer == on)
        return;
    m_enablePriceStreamServer = on;
    emit enablePriceStreamServerChanged(on);
}

void VantorelSettings::setPriceStreamServerPort(ushort port)
{
    if (m_priceStreamServerPort == port)
        return;
    m_priceStreamServerPort = port;
    emit priceStreamServerPortChanged(port);
}

void VantorelSettings::setLocale(QString name)
{
    if (m_locale == name)
        return;
    m_locale = name;
    // An empty name selects the system's locale. The default is changed before the signal, so
    // listeners that create a QLocale get the new one.
    QLocale::setDefault(name.isEmpty() ? QLocale::system() : QLocale(name));
    emit localeChanged(name);
}
