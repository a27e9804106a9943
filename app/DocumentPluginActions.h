#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The commands a document plug-in's metadata asks for: one per key, in key order, titled
// with the matching entry of "texts" or else "<name> (<key>)".
struct DocumentPluginAction
{
    QString text;
    QString key;

    bool operator==(const DocumentPluginAction &other) const { return text == other.text && key == other.key; }
};

QList<DocumentPluginAction> documentPluginActions(const QVariantMap &metaData);
