/*
 * Builds a tree of named nodes in which destroying a node deletes its whole subtree; the parent
 * pointer is a plain link back.
 */
#include "studies/TACustomInfo.h"

TACustomInfo::TACustomInfo(const QString &name, TACustomInfo *parent)
    : m_name(name), m_parent(parent)
{
}

// If the children were copied too, both destructors would delete them.
TACustomInfo::TACustomInfo(const TACustomInfo &other)
    : m_name(other.m_name), m_parent(other.m_parent)
{
}

TACustomInfo &TACustomInfo::operator=(const TACustomInfo &other)
{
    if (this != &other) {
        m_name = other.m_name;
        // The target keeps the children it already has.
        m_parent = other.m_parent;
    }
    return *this;
}

TACustomInfo::~TACustomInfo()
{
    qDeleteAll(m_children);
}

const TA_FuncHandle *TACustomInfo::handle() const
{
    return nullptr;
}

QString TACustomInfo::description() const
{
    return QString();
}

void TACustomInfo::appendChild(TACustomInfo *child)
{
    if (!child)
        return;
    child->setParent(this);
    m_children.append(child);
}
