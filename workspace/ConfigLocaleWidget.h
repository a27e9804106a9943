#pragma once

#include <QDateTime>
#include <QLocale>
#include <QPair>
#include <QWidget>

using LocalePair = QPair<QLocale::Language, QLocale::Country>;
Q_DECLARE_METATYPE(LocalePair)

namespace Ui {
class ConfigLocaleWidget;
}

// The regional format: the system's or one language and country, with examples of how
// numbers, dates, times and amounts then look.
class ConfigLocaleWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ConfigLocaleWidget(QWidget *parent = nullptr);
    ~ConfigLocaleWidget() override;

    Ui::ConfigLocaleWidget *form() const { return ui; }
    // Fills the list and selects the setting (a BCP 47 name, empty for the system's).
    void readSettings(const QString &localeName);
    // The chosen name, empty for the system's.
    QString writeSettings() const;

private slots:
    void updateLocalizationExamples();

private:
    void fillLocales();

    Ui::ConfigLocaleWidget *ui;
    QDateTime m_created;
};
