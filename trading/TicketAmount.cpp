/*
 * Switches one spin box between thousands and an instrument's own units, and converts its value to
 * the units an order carries. bind() and refresh() fetch the limits for the current instrument and
 * account, and apply() puts them on the box. The thousands settings are kept apart from the limits
 * in force, so they can be changed while the box shows units and come back when it returns to
 * thousands. m_limits.inUnits decides how the box's value is read, so it and the box have to
 * change together in apply().
 */
#include "trading/TicketAmount.h"

#include "platform/brokerconnect/BrokerConnect.h"
#include "session/QBrokerConnect.h"
#include "trading/TicketMath.h"

#include <QCoreApplication>
#include <QLabel>
#include <QSpinBox>

#include <climits>

namespace {

// Lots of 1,000 units and more are currency pairs, traded in thousands.
constexpr int kThousand = 1000;
// The most thousands whose units an order still carries (its amount is an int).
constexpr int kMaxThousands = INT_MAX / kThousand;

} // namespace

// Returns the default limits, meaning thousands, when settings, instrument or lot size are
// missing, or when the lot is 1,000 or more. Otherwise the account's step is used and the minimum
// and maximum are fitted to it.
TicketAmount::Limits TicketAmount::limitsFor(QBrokerConnect *brokerConnect, const QString &instrument,
                                             const QByteArray &accountId)
{
    Limits limits;
    IBCSession *session = brokerConnect ? brokerConnect->rawSession() : nullptr;
    BCPtr<IBCLoginRules> rules = session ? session->getLoginRules() : nullptr;
    BCPtr<IBCTradingSettingsProvider> settings = rules ? rules->getTradingSettingsProvider() : nullptr;
    if (!settings || instrument.isEmpty())
        return limits;
    const QByteArray name = instrument.toLatin1();
    // The instrument's own lot decides, not the account's: a pair stays in thousands on every
    // account.
    const int lot = settings->getBaseUnitSize(name.constData(), nullptr);
    if (lot <= 0 || lot >= kThousand)
        return limits;
    BCPtr<IBCAccountRow> account = TicketMath::loginAccountRow(session, accountId);
    int step = settings->getBaseUnitSize(name.constData(), account.get());
    // The step divides the minimum and maximum below, so it must be positive; the instrument's lot
    // already is.
    if (step <= 0)
        step = lot;
    // A minimum below one step, or between steps, is no amount the broker takes.
    const int minimum = qMax(step, settings->getMinQuantity(name.constData(), account.get()));
    limits.inUnits = true;
    limits.step = step;
    // Rounds up to a whole step: with step 10 a minimum of 25 becomes (25 + 9) / 10 * 10 = 30. The
    // sum is 64-bit because a large minimum plus the step could overflow an int.
    limits.minimum = int((qint64(minimum) + step - 1) / step * step);
    const int maximum = settings->getMaxQuantity(name.constData(), account.get());
    // Rounds down to a whole step, so 255 with step 10 becomes 250, but not below the minimum,
    // which would make the range invalid. A maximum of zero or less is stored as 0, for none
    // given.
    limits.maximum = maximum > 0 ? qMax(limits.minimum, maximum / step * step) : 0;
    return limits;
}

TicketAmount::TicketAmount(QBrokerConnect *brokerConnect, QSpinBox *box, QLabel *label, QString thousandsText,
                           QString unitsText)
    : m_brokerConnect(brokerConnect)
    , m_box(box)
    , m_label(label)
    , m_thousandsText(std::move(thousandsText))
    , m_unitsText(std::move(unitsText))
    , m_thousandsSuffix(box->suffix())
    , m_thousandsMinimum(box->minimum())
    , m_thousandsMaximum(qMin(box->maximum(), kMaxThousands))
    , m_thousandsStep(box->singleStep())
{
    // The cap is 2,147,483 thousands, so the product in units() is at most 2,147,483,000 and fits
    // an int.
    m_box->setMaximum(m_thousandsMaximum);
    showKind();
}

void TicketAmount::setThousandsRange(int minimum, int step)
{
    m_thousandsMinimum = minimum;
    m_thousandsStep = step;
    if (!inUnits()) {
        m_box->setMinimum(minimum);
        m_box->setSingleStep(step);
    }
}

void TicketAmount::setThousandsStep(int step)
{
    m_thousandsStep = step;
    if (!inUnits())
        m_box->setSingleStep(step);
}

void TicketAmount::setThousandsValue(int value)
{
    if (!inUnits())
        m_box->setValue(value);
}

// A change of account alone keeps the amount, limited to the new range, while a new instrument in
// units starts at its minimum. The first call counts as a new instrument.
void TicketAmount::bind(const QString &instrument, const QByteArray &accountId)
{
    if (m_bound && instrument == m_instrument && accountId == m_accountId)
        return;
    const bool instrumentChanged = !m_bound || instrument != m_instrument;
    m_bound = true;
    m_instrument = instrument;
    m_accountId = accountId;
    apply(limitsFor(m_brokerConnect, instrument, accountId), instrumentChanged);
}

void TicketAmount::refresh()
{
    if (m_bound)
        apply(limitsFor(m_brokerConnect, m_instrument, m_accountId), false);
}

int TicketAmount::units() const
{
    return inUnits() ? m_box->value() : m_box->value() * kThousand;
}

void TicketAmount::apply(const Limits &limits, bool instrumentChanged)
{
    const bool wasUnits = inUnits();
    // The new kind first, so the figures the box's changes recompute count in it.
    m_limits = limits;
    // Going from thousands to thousands leaves the box alone, so the typed amount survives a
    // change between currency pairs.
    if (!limits.inUnits) {
        if (wasUnits) {
            m_box->setSuffix(m_thousandsSuffix);
            // The range must be restored before the value, since setValue() clamps to the range in
            // force and the old one is in units.
            m_box->setRange(m_thousandsMinimum, m_thousandsMaximum);
            m_box->setSingleStep(m_thousandsStep);
            m_box->setValue(qMax(m_thousandsMinimum, m_thousandsStep));
            showKind();
        }
        return;
    }
    // Without a broker maximum the thousands limit is converted and rounded down to a step: 5,000
    // thousands with step 10 allow 5,000,000 units.
    const int maximum = limits.maximum > 0
        ? limits.maximum
        : int(qMin<qint64>(qint64(m_thousandsMaximum) * kThousand, INT_MAX) / limits.step * limits.step);
    m_box->setSuffix(QCoreApplication::translate("TicketAmount", " units"));
    m_box->setSingleStep(limits.step);
    m_box->setRange(limits.minimum, maximum);
    // Units of another instrument, or thousands, say nothing about this one.
    if (!wasUnits || instrumentChanged)
        m_box->setValue(limits.minimum);
    showKind();
}

void TicketAmount::showKind()
{
    const QString &text = inUnits() ? m_unitsText : m_thousandsText;
    if (m_label)
        m_label->setText(text);
    else
        m_box->setToolTip(text);
}
