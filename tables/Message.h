#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMetaType>

namespace haverlund::brokerconnect {

// One row of the broker's message table as a plain value; row id: message id.
// Texts are the SDK's Latin-1 bytes as delivered; dates are local time (null when absent).
struct Message {
    QByteArray msgId;
    QDateTime time;
    QByteArray from;
    QByteArray type;
    QByteArray feature;
    QByteArray text;
    QByteArray subject;
    bool htmlFragmentFlag = false;
};

inline const QByteArray &rowIdOf(const Message &record)
{
    return record.msgId;
}

} // namespace haverlund::brokerconnect

Q_DECLARE_METATYPE(haverlund::brokerconnect::Message)
