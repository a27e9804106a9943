#pragma once

#include "session/SdkMetaTypes.h"

#include <QByteArray>
#include <QDialog>
#include "session/QBrokerConnect.h"
#include <QList>
#include <QPointer>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QVBoxLayout;
class QBrokerConnect;

// The request cycle shared by the edit dialogs of orders and positions: one request per
// confirmation, busy and locked until the broker answers that very request; closes on
// completion, shows the broker's text on failure.
class EditDialogBase : public QDialog
{
    Q_OBJECT

public:
    explicit EditDialogBase(QWidget *parent = nullptr);

    QBrokerConnect *brokerConnect() const { return m_brokerConnect; }
    QList<QByteArray> pendingRequestIds() const { return m_pendingRequestIds; }

protected slots:
    void onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse> response);
    void onRequestCompleted(QByteArray requestId);
    void onRequestFailed(QByteArray requestId, QByteArray error);
    virtual void canSubmit(bool yes);
    virtual void canRejectDialog(bool yes);
    void setErrorString(QString errorString);

protected:
    // Adds the button box, the busy bar and the error label below `form`.
    void finishLayout(QVBoxLayout *layout, QWidget *form);
    // Builds a request from a value map filled by `fill` and sends it; on failure shows
    // why and unlocks the dialog. The busy bar runs meanwhile.
    bool sendRequest(const std::function<void(IBCValueMap *)> &fill);
    void beginWaiting();

    QPointer<QBrokerConnect> m_brokerConnect;
    QWidget *m_form = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_errorLabel = nullptr;
    QList<QByteArray> m_pendingRequestIds;
    QByteArray m_errorString;
};
