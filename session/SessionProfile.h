/*
 * Holds the login values as observable properties, without validating, encrypting or using them
 * itself. SessionClient reads the getters when a login starts, so a change made while connected
 * takes effect at the next login.
 */
#pragma once

#include <QObject>
#include <QString>

namespace haverlund::brokerconnect {

// The values the next login is made with. `password` holds the stored (encrypted) form,
// never the typed text; it is decrypted only just before the SDK login.
class SessionProfile : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString connection READ connection WRITE setConnection NOTIFY connectionChanged)
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY hostChanged)
    Q_PROPERTY(QString subSessionId READ subSessionId WRITE setSubSessionId NOTIFY subSessionIdChanged)
    Q_PROPERTY(QString pin READ pin WRITE setPin NOTIFY pinChanged)

public:
    explicit SessionProfile(QObject *parent = nullptr);

    QString username() const { return m_username; }
    QString password() const { return m_password; }
    QString connection() const { return m_connection; }
    QString host() const { return m_host; }
    QString subSessionId() const { return m_subSessionId; }
    QString pin() const { return m_pin; }

public slots:
    void setUsername(QString username);
    // Expects the form SessionClient::encryptPassword() returns; a value that does not decrypt
    // fails the login before the SDK's login() is called.
    void setPassword(QString password);
    void setConnection(QString connection);
    void setHost(QString host);
    // Used with the PIN when a trading session is requested during login. It must equal the ID of
    // one that the session offers, or the client reports a failed login and logs out.
    void setSubSessionId(QString arg);
    void setPin(QString arg);

signals:
    void usernameChanged(QString username);
    void passwordChanged(QString password);
    void connectionChanged(QString connection);
    void hostChanged(QString host);
    void subSessionIdChanged(QString subSessionId);
    void pinChanged(QString pin);

private:
    QString m_username;
    QString m_password;
    QString m_connection;
    QString m_host;
    QString m_subSessionId;
    QString m_pin;
};

} // namespace haverlund::brokerconnect
