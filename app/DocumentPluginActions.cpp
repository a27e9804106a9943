/*
 * Pairs each key of a plug-in's metadata with its title by position, so the order of both lists
 * matters; surplus texts are ignored and missing metadata gives an empty list.
 */
#include "app/DocumentPluginActions.h"

#include <QCoreApplication>
#include <QStringList>

QList<DocumentPluginAction> documentPluginActions(const QVariantMap &metaData)
{
    const QString name = metaData.value(QStringLiteral("name")).toString();
    const QStringList keys = metaData.value(QStringLiteral("keys")).toStringList();
    const QStringList texts = metaData.value(QStringLiteral("texts")).toStringList();
    QList<DocumentPluginAction> actions;
    for (int i = 0; i < keys.size(); ++i) {
        // With two keys and one text, the second command gets the fallback title.
        const QString text = i < texts.size()
            ? texts.at(i)
            : QCoreApplication::translate("VantorelMainWindow", "%1 (%2)").arg(name, keys.at(i));
        actions.append({text, keys.at(i)});
    }
    return actions;
}
