/*
 * Looks up headers by lower-casing the asked name; only hasHeader() tells an absent header from
 * one sent empty.
 */
#include "platform/qhttpserver/QHttpRequest.h"

QHttpRequest::QHttpRequest(QObject *parent) : QObject(parent)
{
}

QHttpRequest::~QHttpRequest() = default;

QString QHttpRequest::header(const QString &name) const
{
    return QString::fromLatin1(m_headers.value(name.toLatin1().toLower()));
}

bool QHttpRequest::hasHeader(const QString &name) const
{
    return m_headers.contains(name.toLatin1().toLower());
}
