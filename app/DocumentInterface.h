#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

class QWidget;

// Implemented by the root object of a document plug-in. Each key the plug-in lists in its
// metadata ("name", "keys", "texts") becomes a command of the Extensions menu, and the
// command asks create() for a new top-level window of that document type.
class DocumentInterface
{
public:
    virtual ~DocumentInterface() = default;

    // The plug-in's version of this interface and its own keys; the host reads the keys
    // from the metadata instead, so that it need not instantiate anything to list them.
    virtual int interfaceVersion() const { return 1; }
    virtual QStringList documentKeys() const { return {}; }

    // A new top-level window for the document type named by key, or null.
    virtual QWidget *create(const QString &key) = 0;
};

#define DocumentInterface_iid "com.haverlund.Vantorel.DocumentInterface/1.0"
Q_DECLARE_INTERFACE(DocumentInterface, DocumentInterface_iid)
