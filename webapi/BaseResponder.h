#pragma once

#include "webapi/WebQueryFormat.h"

#include <QObject>

class QHttpResponse;

namespace hvapi {
namespace web {

// Answers a request over time. Its parent is the response it writes, so it goes when the
// client does.
class BaseResponder : public QObject
{
    Q_OBJECT

public:
    explicit BaseResponder(QHttpResponse *response);
    ~BaseResponder() override = default;

    QHttpResponse *response() const;
    bool isFinished() const { return m_finished; }
    int dateTimeFormat() const { return m_dateTimeFormat; }
    void setDateTimeFormat(int format) { m_dateTimeFormat = format; }

protected:
    void setFinished() { m_finished = true; }

private:
    bool m_finished = false;
    int m_dateTimeFormat = IsoDateTime;
};

} // namespace web
} // namespace hvapi
