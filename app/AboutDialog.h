#pragma once

#include <QDialog>
#include <QVariantMap>

class QTreeWidget;

namespace Ui {
class AboutDialog;
}

// The About box: product, version, build date and revision; the compiled-in licence; and
// the document plug-ins found in the plug-in folders with the kinds each one offers.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    // Lists the document plug-ins of these folders (files only, as the file system gives them).
    void loadPluginsFrom(const QStringList &folders);
    // One tree entry from a plug-in's metadata: "name (version)" with a child per key.
    static void addPluginEntry(QTreeWidget *tree, const QVariantMap &metaData);

    static QString buildDateText();
    static QString revisionLink();
    // "From commit <link>" for a known 40-digit revision; nothing when it is unknown.
    static QString revisionLink(const QString &revision);

private slots:
    void loadPlugins();

private:
    Ui::AboutDialog *ui;
};
