/*
 * Declares the settings as plain members with getters, and as Qt properties with a notify signal
 * each, so they can also be read, written and watched by name. The member initialisers are the
 * values in force until something is loaded. Because setters ignore an equal value, setting a
 * fresh object to one of these defaults emits nothing.
 */
#pragma once

#include "marketdata/DataIntervalType.h"

#include <QHash>
#include <QObject>
#include <QString>

// The user settings: values only. The application object loads them from config.ini at start
// and writes them back at quit; setters announce every change.
class VantorelSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool stayInDrawingMode READ stayInDrawingMode WRITE setStayInDrawingMode NOTIFY stayInDrawingModeChanged)
    Q_PROPERTY(bool autosave READ autosave WRITE setAutosave NOTIFY autosaveChanged)
    Q_PROPERTY(int saveInterval READ saveInterval WRITE setSaveInterval NOTIFY saveIntervalChanged)
    Q_PROPERTY(bool autoloadWorkspace READ autoloadWorkspace WRITE setAutoloadWorkspace NOTIFY autoloadWorkspaceChanged)
    Q_PROPERTY(double fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(bool enablePriceStreamServer READ enablePriceStreamServer WRITE setEnablePriceStreamServer NOTIFY
                   enablePriceStreamServerChanged)
    Q_PROPERTY(ushort priceStreamServerPort READ priceStreamServerPort WRITE setPriceStreamServerPort NOTIFY
                   priceStreamServerPortChanged)
    Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY localeChanged)
    Q_PROPERTY(bool magnetEnabled READ magnetEnabled WRITE setMagnetEnabled NOTIFY magnetEnabledChanged)

public:
    explicit VantorelSettings(QObject *parent = nullptr);

    bool stayInDrawingMode() const { return m_stayInDrawingMode; }
    bool autosave() const { return m_autosave; }
    int saveInterval() const { return m_saveInterval; }
    bool autoloadWorkspace() const { return m_autoloadWorkspace; }
    double fontSize() const { return m_fontSize; }
    bool enablePriceStreamServer() const { return m_enablePriceStreamServer; }
    ushort priceStreamServerPort() const { return m_priceStreamServerPort; }
    QString locale() const { return m_locale; }
    // Not inline like the other getters, because the value is not a member but a flag in the chart
    // library.
    bool magnetEnabled() const;

    int quotesCount(hvdata::marketdata::DataIntervalType unit) const;
    // Needs no settings object. setQuotesCount stores what it is given and does not apply this
    // limit itself.
    static int maximumQuotesCount(hvdata::marketdata::DataIntervalType unit);

public slots:
    void setQuotesCount(hvdata::marketdata::DataIntervalType unit, int count);
    void setStayInDrawingMode(bool on);
    void setMagnetEnabled(bool on);
    void setAutosave(bool on);
    void setSaveInterval(int minutes);
    void setAutoloadWorkspace(bool on);
    void setFontSize(double pointSize);
    void setEnablePriceStreamServer(bool on);
    void setPriceStreamServerPort(ushort port);
    void setLocale(QString name);

signals:
    // Each of these is emitted after the new value is in place, so a slot that calls the getter
    // reads the same value as its argument.
    void stayInDrawingModeChanged(bool);
    void autosaveChanged(bool);
    void saveIntervalChanged(int);
    void autoloadWorkspaceChanged(bool);
    void fontSizeChanged(double);
    void enablePriceStreamServerChanged(bool);
    void priceStreamServerPortChanged(ushort);
    void localeChanged(QString);
    void magnetEnabledChanged(bool);

private:
    // Keyed by the interval unit cast to int; a missing key stands for 0.
    QHash<int, int> m_quotesCount;
    bool m_stayInDrawingMode = true;
    bool m_autosave = false;
    // In minutes, stored without a range check.
    int m_saveInterval = 10;
    bool m_autoloadWorkspace = false;
    // Starts at 0, which the setter treats like any other value.
    double m_fontSize = 0;
    bool m_enablePriceStreamServer = false;
    ushort m_priceStreamServerPort = 1;
    // Empty means the system's locale.
    QString m_locale;
};

// Lets a QVariant carry the pointer. The macro must stay at global scope, after the class.
Q_DECLARE_METATYPE(VantorelSettings *)
