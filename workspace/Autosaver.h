#pragma once

#include <QDateTime>
#include <QObject>

class QTimer;

// The autosave clock of one main window: asks for a save every interval and remembers when
// the last successful save started (the saver reports it through setLastSaved).
class Autosaver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(QDateTime lastSaved READ lastSaved WRITE setLastSaved NOTIFY lastSavedChanged)

public:
    explicit Autosaver(QObject *parent = nullptr);

    bool isEnabled() const;
    // Minutes.
    int interval() const;
    QDateTime lastSaved() const { return m_lastSaved; }

signals:
    void save();
    void enabledChanged(bool arg);
    void intervalChanged(int min);
    void lastSavedChanged(QDateTime arg);

public slots:
    // Saves on the next pass of the event loop, once the panes made just before exist.
    void triggerSave();
    void setEnabled(bool arg);
    void setInterval(int min);
    void setLastSaved(QDateTime arg);

private slots:
    void timedOut();

private:
    QTimer *m_timer;
    QDateTime m_lastSaved;
};
