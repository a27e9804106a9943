/*
 * Fills the About box in two stages. The constructor writes the product text and licence at once
 * and queues the plug-in search, which runs later from the event loop and so does not hold up
 * construction. The search opens each file in the plug-in folders, keeps those whose root object
 * implements the document interface, and turns their metadata into tree entries. The text, link
 * and tree entry builders are static and need no dialog.
 */
#include "app/AboutDialog.h"

#include "app/AppInfo.h"
#include "app/DocumentInterface.h"
#include "shell/Folders.h"

#include "ui_AboutDialog.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QPluginLoader>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>

// Where the revision link points; the build may give the repository's own address.
#ifndef VANTOREL_REVISION_URL
#define VANTOREL_REVISION_URL "https://source.haverlund.example/vantorel/commit/"
#endif

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent), ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    const QString product =
        QStringLiteral("%1 %2").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    setWindowTitle(tr("About %1").arg(product));
    ui->label->setTextFormat(Qt::RichText);
    ui->label->setOpenExternalLinks(true);
    // One arg() call fills all four places in a single pass, so a per cent sign inside a value is
    // not taken for a place. The product is escaped because the label shows HTML; the revision
    // value is already markup and must go in as it is.
    ui->label->setText(
        QStringLiteral("<center><img src=\":/icons/vantorel.png\"><h1>%1</h1><p>%2<p>%3<p>%4</center>")
            .arg(product.toHtmlEscaped(), QString::fromLatin1(AppInfo::version), buildDateText(), revisionLink()));
    ui->textBrowser->setSource(QUrl(QStringLiteral("qrc:/resources/licence.html")));
    QTimer::singleShot(0, this, &AboutDialog::loadPlugins);
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

// The stamp is from the compiling of this source file; a build that does not recompile it keeps
// the earlier one.
QString AboutDialog::buildDateText()
{
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank, __TIME__ "hh:mm:ss".
    return QStringLiteral("Made with Love on %6 at %7")
        .replace(QLatin1String("%6"), QLatin1String(__DATE__))
        .replace(QLatin1String("%7"), QLatin1String(__TIME__));
}

QString AboutDialog::revisionLink()
{
    // A digest of a source tree outside git has no page in the repository.
    if (!AppInfo::buildRevisionIsCommit)
        return QString();
    return revisionLink(QString::fromLatin1(AppInfo::buildRevision));
}

QString AboutDialog::revisionLink(const QString &revision)
{
    // Exactly 40 lower-case digits are wanted: an abbreviated or upper-case hash gives no link,
    // and neither does a run of zeros.
    static const QRegularExpression full(QStringLiteral("^[0-9a-f]{40}$"));
    if (!full.match(revision).hasMatch() || revision.count(QLatin1Char('0')) == revision.size())
        return QString();
    // The revision is appended directly, so an address set by the build must bring its own closing
    // slash.
    const QString url = QString::fromLatin1(VANTOREL_REVISION_URL) + revision;
    return QStringLiteral("From commit <a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), revision.left(10));
}

void AboutDialog::loadPlugins()
{
    loadPluginsFrom(pluginPaths());
}

void AboutDialog::loadPluginsFrom(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Unsorted);
        for (const QFileInfo &file : files) {
            QPluginLoader loader(file.absoluteFilePath());
            // instance() loads the library and creates its root object; a file that is no Qt
            // plug-in ends in the warning and the loop goes on. Destroying the loader does not
            // unload the library.
            QObject *instance = loader.instance();
            if (!instance) {
                qWarning().noquote() << "Failed to load plugin:" << file.fileName();
                continue;
            }
            const QVariantMap metaData = loader.metaData().value(QStringLiteral("MetaData")).toObject().toVariantMap();
            if (instance->qt_metacast(DocumentInterface_iid))
                addPluginEntry(ui->treeWidget, metaData);
        }
    }
}

void AboutDialog::addPluginEntry(QTreeWidget *tree, const QVariantMap &metaData)
{
    const QString name = metaData.value(QStringLiteral("name")).toString();
    const QString version = metaData.value(QStringLiteral("version")).toString();
    const QStringList keys = metaData.value(QStringLiteral("keys")).toStringList();
    const QStringList texts = metaData.value(QStringLiteral("texts")).toStringList();
    auto *top = new QTreeWidgetItem(tree, QStringList(QStringLiteral("%1 (%2)").arg(name, version)));
    for (int i = 0; i < keys.size(); ++i) {
        // Texts may be fewer than keys: name Notes, keys a and b and the one text Alpha give the
        // children "Alpha" and "Notes (b)".
        const QString text = i < texts.size() ? texts.at(i) : QStringLiteral("%1 (%2)").arg(name, keys.at(i));
        new QTreeWidgetItem(top, QStringList(text));
    }
}
