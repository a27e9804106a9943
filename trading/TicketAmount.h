#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

class QLabel;
class QSpinBox;
class QBrokerConnect;

// A ticket's amount field. Currency pairs are entered in thousands ("K"), with the ticket's own
// minimum and step. An instrument whose lot is below 1,000 units (gold, silver, the indices, the
// oils, gas, copper) is entered in its own units, from the broker's minimum quantity in steps of
// its base unit: in thousands its smallest order would be a thousand lots, more than a demo
// account's margin. A value in units belongs to its instrument: a change to or from such an
// instrument starts the field at the new instrument's smallest amount, so no figure is ever sent
// in the other unit.
class TicketAmount
{
public:
    // What the broker's trading settings allow for an instrument and account.
    struct Limits {
        bool inUnits = false; // false: thousands, as for a currency pair
        int minimum = 0;      // in units, a multiple of `step`
        int step = 0;
        int maximum = 0;      // 0: the broker gives none
    };
    // Thousands when the broker gives no trading settings for the instrument.
    static Limits limitsFor(QBrokerConnect *brokerConnect, const QString &instrument, const QByteArray &accountId);

    // `label` names the unit (the box's tool tip does when it is null); `thousandsText` and
    // `unitsText` are its texts for the two kinds. The box's range, step and suffix as built are
    // those of thousands.
    TicketAmount(QBrokerConnect *brokerConnect, QSpinBox *box, QLabel *label, QString thousandsText,
                 QString unitsText);

    // Minimum and step in thousands; applied now when the field is in thousands, else when it
    // returns to them.
    void setThousandsRange(int minimum, int step);
    void setThousandsStep(int step);
    // The value in thousands, applied only while the field is in thousands.
    void setThousandsValue(int value);

    // Follows the ticket's instrument and account; cheap when neither changed (every price).
    void bind(const QString &instrument, const QByteArray &accountId);
    // Asks the broker again (a new session's settings), keeping the value where it still fits.
    void refresh();

    bool inUnits() const { return m_limits.inUnits; }
    // The amount the order carries, in units of the instrument.
    int units() const;

private:
    void apply(const Limits &limits, bool instrumentChanged);
    void showKind();

    QPointer<QBrokerConnect> m_brokerConnect;
    QSpinBox *m_box;
    QLabel *m_label;
    QString m_thousandsText;
    QString m_unitsText;
    QString m_thousandsSuffix;
    int m_thousandsMinimum;
    int m_thousandsMaximum;
    int m_thousandsStep;
    QString m_instrument;
    QByteArray m_accountId;
    bool m_bound = false;
    Limits m_limits;
};
