/*
 * Queues the text of each fired alert, and the first one queued schedules a flush that plays the
 * sound once and sends one message for the whole batch.
 */
#include "chartwindow/PriceAlertNotifier.h"

#include "chartwindow/PriceAlertModel.h"

#include <QTimer>

PriceAlertNotifier::PriceAlertNotifier(PriceAlertModel *model, std::function<void()> playSound, QObject *parent)
    : QObject(parent), m_playSound(std::move(playSound))
{
    if (model)
        connect(model, &PriceAlertModel::priceAlertTriggered, this, &PriceAlertNotifier::onTriggered);
}

void PriceAlertNotifier::onTriggered(PriceAlertEvent event)
{
    const QString text = priceAlertText(event, QLocale());
    if (m_pending.isEmpty())
        QTimer::singleShot(0, this, &PriceAlertNotifier::flush);
    m_pending.append(text);
    emit alertFired(text);
}

void PriceAlertNotifier::flush()
{
    if (m_pending.isEmpty())
        return;
    // Copied and cleared before the sound and the signal run, so an alert fired during either one
    // starts a batch of its own.
    const QStringList texts = m_pending;
    m_pending.clear();
    if (m_playSound)
        m_playSound();
    const int others = texts.size() - 1;
    emit alertMessage(others == 0 ? texts.last() : tr("%1 (and %n more)", nullptr, others).arg(texts.last()));
}
