/*
 * Runs the send-and-wait part of an edit dialog for its derived classes. A derived constructor has
 * to call finishLayout before the other methods are used, since they work on the widgets it
 * creates. On confirmation the derived class calls beginWaiting and then sendRequest, which keeps
 * the request's id in m_pendingRequestIds. The reply's signals lead back to the handlers, which
 * take the id out again and close or unlock the dialog.
 */
#include "trading/EditDialogBase.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "session/AbstractReply.h"
#include "session/QBrokerConnect.h"
#include "session/SessionClient.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

EditDialogBase::EditDialogBase(QWidget *parent)
    : QDialog(parent)
{
}

void EditDialogBase::finishLayout(QVBoxLayout *layout, QWidget *form)
{
    m_form = form;
    // Ties the dialog to its size hint, so it grows and shrinks as the busy bar and the error
    // label are shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setValue(0);
    m_progressBar->setTextVisible(false);
    m_progressBar->hide();
    layout->addWidget(m_progressBar);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("errorLabel"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void EditDialogBase::beginWaiting()
{
    // With minimum and maximum both 0, QProgressBar shows a busy indicator instead of a
    // percentage. Setting the maximum to 1 later ends that state.
    m_progressBar->setMaximum(0);
    m_progressBar->show();
    canRejectDialog(false);
}

bool EditDialogBase::sendRequest(const std::function<void(IBCValueMap *)> &fill)
{
    m_errorString.clear();
    BCPtr<IBCSession> session = m_brokerConnect ? m_brokerConnect->session() : nullptr;
    BCPtr<IBCRequestFactory> factory = session ? session->getRequestFactory() : nullptr;
    BCPtr<IBCRequest> request;
    if (!factory) {
        m_errorString = "Unable to create request factory";
    } else {
        BCPtr<IBCValueMap> map = factory->createValueMap();
        if (map) {
            // Called before sendRequest returns, so a caller's lambda may capture its locals by
            // reference.
            fill(map);
            request = factory->createOrderRequest(map);
        }
        if (!request)
            m_errorString = QByteArray(factory->getLastError());
    }
    haverlund::brokerconnect::AbstractReply *reply = nullptr;
    if (request) {
        const QByteArray id(request->getRequestID());
        reply = m_brokerConnect->sessionClient()->sendRequest(request);
        if (reply) {
            // Only a request that got a reply object is listed; a failed send leaves nothing to
            // wait for.
            m_pendingRequestIds.append(id);
            connect(reply, &haverlund::brokerconnect::AbstractReply::completed, this,
                    [this](QByteArray requestId, BCPtr<IBCResponse> response) {
                        onRequestCompleted(requestId, response);
                    });
            connect(reply, &haverlund::brokerconnect::AbstractReply::failed, this, &EditDialogBase::onRequestFailed);
            return true;
        }
        m_errorString = "The request could not be sent.";
    }
    // Reached on failure only. The factory's own text is preferred, and this general one fills in
    // when the factory gave none or no value map was created.
    if (m_errorString.isEmpty())
        m_errorString = "The request could not be built.";
    m_progressBar->setMaximum(1);
    m_progressBar->hide();
    setErrorString(QString::fromLatin1(m_errorString));
    canRejectDialog(true);
    return false;
}

void EditDialogBase::onRequestCompleted(QByteArray requestId, BCPtr<IBCResponse>)
{
    // Answers to ids that are not listed are ignored, so a repeated signal for the same request
    // has no effect.
    if (!m_pendingRequestIds.contains(requestId))
        return;
    m_pendingRequestIds.removeAll(requestId);
    // With two ids pending, the first completion only unlocks the dialog and the second one closes
    // it.
    if (m_pendingRequestIds.isEmpty())
        close();
    else
        canRejectDialog(true);
}

void EditDialogBase::onRequestCompleted(QByteArray requestId)
{
    onRequestCompleted(requestId, BCPtr<IBCResponse>());
}

void EditDialogBase::onRequestFailed(QByteArray requestId, QByteArray error)
{
    if (!m_pendingRequestIds.contains(requestId))
        return;
    m_pendingRequestIds.removeAll(requestId);
    m_progressBar->setMaximum(1);
    m_progressBar->hide();
    canRejectDialog(true);
    setErrorString(QString::fromUtf8(error));
}

void EditDialogBase::canSubmit(bool yes)
{
    // The form is null until finishLayout has run.
    if (m_form)
        m_form->setEnabled(yes);
    m_buttonBox->button(QDialogButtonBox::Ok)->setEnabled(yes);
}

void EditDialogBase::canRejectDialog(bool yes)
{
    // Goes through the virtual canSubmit, so a derived class's override takes part in locking and
    // unlocking too.
    canSubmit(yes);
    m_buttonBox->button(QDialogButtonBox::Cancel)->setEnabled(yes);
}

void EditDialogBase::setErrorString(QString errorString)
{
    m_errorLabel->setText(errorString);
    m_errorLabel->show();
}
