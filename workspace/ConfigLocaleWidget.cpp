/*
 * Offers the regional formats as a list and shows how the chosen one writes numbers, dates, times
 * and amounts. The first entry stands for the system's format and is stored as an empty name; the
 * others carry a language and country pair and are stored as BCP 47 names. readSettings fills the
 * list on first use, selects the stored entry with signals blocked and then refreshes the examples
 * once, while a change by the user refreshes them through the combo box's signal. writeSettings
 * turns the selection back into such a name.
 */
#include "workspace/ConfigLocaleWidget.h"

#include "ui_ConfigLocaleWidget.h"

#include <algorithm>

namespace {
// Registered once while static objects are set up. Storing a pair in a QVariant needs only
// Q_DECLARE_METATYPE; this also makes the type known under its name.
const int kLocalePairType = qRegisterMetaType<LocalePair>("LocalePair");
}

// The moment is taken once, so a change of locale changes only the format of the date and time
// shown.
ConfigLocaleWidget::ConfigLocaleWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::ConfigLocaleWidget), m_created(QDateTime::currentDateTime())
{
    Q_UNUSED(kLocalePairType);
    ui->setupUi(this);
    connect(ui->comboBoxLocale, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ConfigLocaleWidget::updateLocalizationExamples);
}

ConfigLocaleWidget::~ConfigLocaleWidget()
{
    delete ui;
}

void ConfigLocaleWidget::fillLocales()
{
    struct Entry
    {
        QString text;
        LocalePair pair;
        bool operator==(const Entry &other) const { return text == other.text && pair == other.pair; }
    };
    const QLocale system = QLocale::system();
    QVector<Entry> entries;
    entries.append({tr("System - %1 (%2)")
                        .arg(QLocale::languageToString(system.language()), QLocale::countryToString(system.country())),
                    {system.language(), system.country()}});
    // Starts past AnyLanguage (0) and C (1), which are no languages a user would choose.
    for (int code = 2; code <= QLocale::LastLanguage; ++code) {
        const auto language = QLocale::Language(code);
        for (QLocale::Country country : QLocale::countriesForLanguage(language))
            entries.append({QStringLiteral("%1 (%2)").arg(QLocale::languageToString(language),
                                                          QLocale::countryToString(country)),
                            {language, country}});
    }
    if (entries.size() >= 2) {
        // Sorting and removing start at the second entry, so the system's stays first. Sorting
        // brings equal texts together for unique; entries with the same text but another pair both
        // stay.
        std::stable_sort(entries.begin() + 1, entries.end(),
                         [](const Entry &a, const Entry &b) { return a.text < b.text; });
        entries.erase(std::unique(entries.begin() + 1, entries.end()), entries.end());
    }
    // The first item added to an empty combo box becomes current and would signal a change before
    // the stored choice is selected.
    const QSignalBlocker blocker(ui->comboBoxLocale);
    ui->comboBoxLocale->clear();
    for (const Entry &entry : qAsConst(entries))
        ui->comboBoxLocale->addItem(entry.text, QVariant::fromValue(entry.pair));
}

void ConfigLocaleWidget::readSettings(const QString &localeName)
{
    // The list is the same every time: built on the first read, only the choice is read again
    // (a cancelled dialog reads its settings back).
    if (ui->comboBoxLocale->count() == 0)
        fillLocales();
    // Index 0, the system's entry, also answers a name whose language and country are not in the
    // list.
    int index = 0;
    if (!localeName.isEmpty()) {
        const QLocale current(localeName);
        const LocalePair wanted(current.language(), current.country());
        // Starts at 1: the system's own pair could match at 0, and an explicit choice would then
        // turn into the system's.
        for (int i = 1; i < ui->comboBoxLocale->count(); ++i) {
            if (ui->comboBoxLocale->itemData(i).value<LocalePair>() == wanted) {
                index = i;
                break;
            }
        }
    }
    {
        const QSignalBlocker blocker(ui->comboBoxLocale);
        ui->comboBoxLocale->setCurrentIndex(index);
    }
    // Called directly, as the signal is blocked and would not come at all when the index stays the
    // same.
    updateLocalizationExamples();
}

QString ConfigLocaleWidget::writeSettings() const
{
    const int index = ui->comboBoxLocale->currentIndex();
    // Nothing selected (-1) is stored like the system's entry (0).
    if (index <= 0)
        return {};
    const auto pair = ui->comboBoxLocale->currentData().value<LocalePair>();
    return QLocale(pair.first, pair.second).bcp47Name();
}

void ConfigLocaleWidget::updateLocalizationExamples()
{
    const QVariant data = ui->comboBoxLocale->currentData();
    ui->groupBoxLocaleExamples->setEnabled(data.isValid());
    if (!data.isValid())
        return;
    const auto pair = data.value<LocalePair>();
    // The system locale is taken whole, since it follows the user's own format settings, which a
    // locale built from language and country alone would miss.
    const QLocale locale = ui->comboBoxLocale->currentIndex() == 0 ? QLocale::system() : QLocale(pair.first, pair.second);
    ui->labelLocaleResolvedName->setText(locale.bcp47Name());
    ui->labelLocaleResolvedLanguage->setText(locale.nativeLanguageName().isEmpty()
                                                 ? QLocale::languageToString(locale.language())
                                                 : locale.nativeLanguageName());
    ui->labelLocaleResolvedCountry->setText(locale.nativeCountryName().isEmpty()
                                                ? QLocale::countryToString(locale.country())
                                                : locale.nativeCountryName());
    for (QLabel *label : {ui->labelLocaleResolvedName, ui->labelLocaleResolvedLanguage, ui->labelLocaleResolvedCountry,
                          ui->labelLocaleNumber, ui->labelLocaleDateLong, ui->labelLocaleDateShort, ui->labelLocaleTime,
                          ui->labelLocaleTimeShort, ui->labelLocaleCurrencyIso})
        label->setLocale(locale);
    // For example 1,234,567.89 in US English and 1.234.567,89 in German.
    ui->labelLocaleNumber->setText(locale.toString(1234567.89, 'f', 2));
    ui->labelLocaleDateLong->setText(locale.toString(m_created.date(), QLocale::LongFormat));
    ui->labelLocaleDateShort->setText(locale.toString(m_created.date(), QLocale::ShortFormat));
    ui->labelLocaleTime->setText(locale.toString(m_created.time(), QLocale::LongFormat));
    ui->labelLocaleTimeShort->setText(locale.toString(m_created.time(), QLocale::ShortFormat));
    ui->labelLocaleCurrencyIso->setText(locale.toCurrencyString(20457.99, locale.currencySymbol(QLocale::CurrencyIsoCode)));
}
