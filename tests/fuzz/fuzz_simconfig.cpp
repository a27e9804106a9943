// Any text as the simulated broker's simbroker.json: refused with a message naming the file,
// the configuration untouched; taken, it holds what the broker relies on (instruments, accounts
// and logins, each id once, quantities and trailing steps in order, every login's accounts
// known).

#include "FuzzSupport.h"

#include "platform/simbroker/SimConfig.h"

#include <QSet>

#include <cmath>

using simbroker::SimConfig;

// Parses the input once, then follows one of two paths: a refusal is checked for its message and
// an untouched config, an accepted file for the rules between its lists and numbers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Exactly 262144 bytes still go through; one byte more is skipped unparsed.
    if (size > 256 * 1024)
        return 0;
    const QByteArray json = fuzz::bytes(data, size);
    SimConfig config;
    config.settings.tickIntervalMs = -12345; // a mark: a refused file leaves it
    QString error;
    if (!SimConfig::parse(json, QStringLiteral("simbroker.json"), &config, &error)) {
        fuzz::check(error.startsWith(QStringLiteral("simbroker.json")), "a refusal does not name the file", error);
        // The lists start empty, so a parse that filled the instruments and then failed on a later
        // part shows here even with the mark intact.
        fuzz::check(config.settings.tickIntervalMs == -12345 && config.instruments.isEmpty() && config.accounts.isEmpty()
                        && config.logins.isEmpty(),
                    "a refused file changed the configuration", error);
        return 0;
    }
    fuzz::check(!config.instruments.isEmpty() && !config.accounts.isEmpty() && !config.logins.isEmpty(),
                "a configuration without instruments, accounts or logins is taken");
    fuzz::check(config.settings.minTrailingStep <= config.settings.maxTrailingStep, "trailing steps out of order");
    // Ids and names are kept apart: two instruments with different offer ids but one name still
    // count as a duplicate.
    QSet<QByteArray> offers, names, accounts, users;
    for (const auto &i : config.instruments) {
        fuzz::check(!offers.contains(i.offerId) && !names.contains(i.name), "an instrument is there twice",
                    QString::fromUtf8(i.name));
        offers.insert(i.offerId);
        names.insert(i.name);
        // Equal bounds pass, which leaves a single permitted quantity.
        fuzz::check(i.minQuantity <= i.maxQuantity, "an instrument's quantities are out of order");
        // NaN already fails the comparisons with 0; isfinite also stops infinity. The pip cost
        // need only be finite, so zero or a negative one passes.
        fuzz::check(std::isfinite(i.pointSize) && i.pointSize > 0 && std::isfinite(i.basePrice) && i.basePrice > 0
                        && std::isfinite(i.pipCost) && i.lotSize > 0,
                    "an instrument's numbers are unusable", QString::fromUtf8(i.name));
    }
    for (const auto &a : config.accounts) {
        fuzz::check(!accounts.contains(a.id), "an account is there twice");
        accounts.insert(a.id);
        // The balance may be zero or negative, the leverage may not.
        fuzz::check(std::isfinite(a.balance) && std::isfinite(a.leverage) && a.leverage > 0, "an account's numbers are unusable");
    }
    for (const auto &l : config.logins) {
        fuzz::check(!users.contains(l.userId), "a login is there twice");
        users.insert(l.userId);
        // Relies on the loop above having collected every account id first. A login with an empty
        // list passes.
        for (const QByteArray &id : l.accounts)
            fuzz::check(accounts.contains(id), "a login names an account that is not there");
    }
    return 0;
}
