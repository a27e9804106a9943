#pragma once

#include <QList>
#include <QString>

#include <ta_abstract.h>

// A node of the TA-Lib catalogue: a group, a function or one of a function's parameters.
// A node owns its children; copying a node copies its name and parent, never the children.
class TACustomInfo
{
public:
    explicit TACustomInfo(const QString &name = QString(), TACustomInfo *parent = nullptr);
    TACustomInfo(const TACustomInfo &other);
    TACustomInfo &operator=(const TACustomInfo &other);
    virtual ~TACustomInfo();

    virtual const TA_FuncHandle *handle() const;
    virtual QString description() const;

    QString name() const { return m_name; }
    TACustomInfo *parent() const { return m_parent; }
    void setParent(TACustomInfo *parent) { m_parent = parent; }

    // Takes ownership of the child.
    void appendChild(TACustomInfo *child);
    const QList<TACustomInfo *> &children() const { return m_children; }
    int childCount() const { return m_children.size(); }
    TACustomInfo *child(int i) const { return i >= 0 && i < m_children.size() ? m_children.at(i) : nullptr; }

protected:
    QString m_name;

private:
    TACustomInfo *m_parent = nullptr;
    QList<TACustomInfo *> m_children;
};
