#pragma once

#include <QDialog>

class ConfigLocaleWidget;
class ConfigProxyWidget;
class DataRangeSettingsPage;
class QAbstractButton;

namespace Ui {
class OptionDialog;
}

// "Options": the application-wide preferences. OK and Apply store them; Cancel drops the edits.
class OptionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptionDialog(QWidget *parent = nullptr);
    ~OptionDialog() override;

    Ui::OptionDialog *form() const { return ui; }
    DataRangeSettingsPage *dataRange() const { return m_dataRange; }
    ConfigProxyWidget *proxy() const { return m_proxy; }
    ConfigLocaleWidget *localePage() const { return m_locale; }

    // The file chosen with the identity-plate button, copied on OK or Apply.
    void setPendingIdentityPlate(const QString &path);
    // Whether Restore Default was chosen: the plate goes on OK or Apply, Cancel keeps it.
    bool restoreDefaultPending() const { return m_restoreDefaultPending; }

private slots:
    void readSettings();
    void writeSettings();
    void slotClicked(QAbstractButton *button);
    void restoreDefaultIdentityPlate();
    // Undo brought the plate back.
    void identityPlateRestored(const QString &path);
    void on_identityPlatePreview_clicked();

private:
    void showIdentityPlate(const QString &path);
    // Settings the user asked for that could not be written, in words.
    void showWriteFailures(const QStringList &failures);
    // Takes the user's plate away where it can come back from; the reason when it could not.
    QString removeIdentityPlate();

    Ui::OptionDialog *ui;
    DataRangeSettingsPage *m_dataRange;
    ConfigProxyWidget *m_proxy;
    ConfigLocaleWidget *m_locale;
    QString m_pendingIdentityPlate;
    bool m_restoreDefaultPending = false;
};
