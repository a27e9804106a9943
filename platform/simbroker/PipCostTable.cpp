/*
 * Works out what one pip per lot is worth in account money. The constructor does the name lookups
 * once, storing for each instrument a chain of at most two conversion legs and a pip value in
 * quote currency. Each later query only multiplies that value by the chain's rate at the caller's
 * current mids. The configured pip cost is the answer whenever the chain or a price is lacking.
 */
#include "platform/simbroker/PipCostTable.h"

#include <QHash>

namespace simbroker {

namespace {

// "AUD/JPY" is quoted in JPY; an index or a commodity without a pair name in its contract currency.
QByteArray quoteCurrency(const SimInstrument &in)
{
    const int slash = in.name.indexOf('/');
    return slash >= 0 ? in.name.mid(slash + 1) : in.contractCurrency;
}

} // namespace

PipCostTable::PipCostTable(const SimConfig &config)
{
    QHash<QByteArray, int> byName;
    for (int i = 0; i < config.instruments.size(); ++i)
        byName.insert(config.instruments.at(i).name, i);
    // Appends the pair that turns one unit of `from` into `to`; false when there is none.
    const auto join = [&byName](const QByteArray &from, const QByteArray &to, QVector<Leg> *legs) {
        if (from == to)
            return true;
        auto it = byName.constFind(from + '/' + to);
        if (it != byName.constEnd()) {
            legs->append({it.value(), false});
            return true;
        }
        it = byName.constFind(to + '/' + from);
        if (it != byName.constEnd()) {
            legs->append({it.value(), true});
            return true;
        }
        return false;
    };
    const QByteArray account = config.settings.baseCurrency;
    const QByteArray usd("USD");
    const auto basePrice = [&config](int i) { return config.instruments.at(i).basePrice; };
    m_conversions.reserve(config.instruments.size());
    for (const SimInstrument &in : config.instruments) {
        Conversion c;
        c.configured = in.pipCost;
        const QByteArray quote = quoteCurrency(in);
        bool joined = join(quote, account, &c.legs);
        if (!joined) {
            c.legs.clear();
            joined = join(quote, usd, &c.legs) && join(usd, account, &c.legs);
        }
        if (!joined) {
            // The leg to USD may already be in the list when the second join fails. Dropping it
            // and leaving quoteValue at 0 makes pipCost return the configured figure.
            c.legs.clear();
        } else if (in.instrumentType == 1 && in.name.contains('/')) {
            c.quoteValue = double(in.lotSize) * in.pointSize;
        } else {
            // Dividing by the rate at base prices makes pipCost return exactly the configured cost
            // there. Configured 10 at a base rate of 1.25 stores 8, which gives 12 once the rate
            // is 1.5.
            const double atBase = rate(c.legs, basePrice);
            c.quoteValue = atBase > 0 ? in.pipCost / atBase : 0.0;
        }
        m_conversions.append(c);
    }
}

double PipCostTable::rate(const QVector<Leg> &legs, const std::function<double(int)> &mid)
{
    double r = 1.0;
    for (const Leg &leg : legs) {
        const double m = mid(leg.instrument);
        // Written as a negation so that a NaN price also counts as missing.
        if (!(m > 0))
            return 0.0;
        r = leg.divide ? r / m : r * m;
    }
    return r;
}

double PipCostTable::pipCost(int instrument, const std::function<double(int)> &mid) const
{
    const Conversion &c = m_conversions.at(instrument);
    if (c.quoteValue <= 0)
        return c.configured;
    const double r = rate(c.legs, mid);
    return r > 0 ? c.quoteValue * r : c.configured;
}

} // namespace simbroker
