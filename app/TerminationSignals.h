#pragma once

#include <QObject>

class QSocketNotifier;

// The requests to end the process that come as signals: SIGTERM (a desktop logout or shut-down),
// SIGINT and SIGHUP. A signal handler may do next to nothing, so it only writes the signal's
// number into a pipe; this object reads the pipe on the event loop and reports each signal there,
// where the program can end the way the user ends it.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Catches the three signals for the rest of the process, but for one the process was started
    // with ignored; a signal that comes before an object of this class watches the pipe waits in
    // it. False where signals cannot be caught.
    static bool install();

    explicit TerminationSignals(QObject *parent = nullptr);

    // Reports what install() catches from the next pass of the event loop on; meant for one
    // object, as two would share the pipe's bytes. Called right before the run's event loop
    // starts, so that no wait of the start-up (which runs an event loop of its own) is cut
    // short by a quit.
    void watch();

signals:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
