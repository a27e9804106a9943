#pragma once

#include "chartwindow/PriceAlertEvent.h"

#include <QLocale>
#include <QObject>
#include <QStringList>

#include <functional>

class PriceAlertModel;

// Tells the user about fired alerts: one sound and one message for all alerts that fire in
// one event-loop turn (one price can fire many), given after the turn so nothing waits inside
// the price handling. Each alert's own text is announced as well (the log keeps them).
class PriceAlertNotifier : public QObject
{
    Q_OBJECT

public:
    PriceAlertNotifier(PriceAlertModel *model, std::function<void()> playSound, QObject *parent = nullptr);

signals:
    // The text of every alert that fired.
    void alertFired(QString text);
    // The message of a turn: the last alert's text, with the count of the others.
    void alertMessage(QString text);

private slots:
    void onTriggered(PriceAlertEvent event);
    void flush();

private:
    std::function<void()> m_playSound;
    QStringList m_pending;
};
