#include "chartwindow/QtaChartTreeNode.h"

#include <QTextDocument>
#include <qwt_text.h>

QtaChartTreeNode::QtaChartTreeNode(QtaChartTreeNode *parent, void *object) : m_parent(parent), m_object(object) {}

QtaChartTreeNode::~QtaChartTreeNode()
{
    deleteChildren();
}

int QtaChartTreeNode::row() const
{
    return m_parent ? m_parent->m_children.indexOf(const_cast<QtaChartTreeNode *>(this)) : 0;
}

void QtaChartTreeNode::appendChild(QtaChartTreeNode *child)
{
    m_children.append(child);
}

void QtaChartTreeNode::removeChild(int row)
{
    if (row < 0 || row >= m_children.size())
        return;
    delete m_children.takeAt(row);
}

void QtaChartTreeNode::deleteChildren()
{
    qDeleteAll(m_children);
    m_children.clear();
}

QString QtaChartTreeNode::plainText(const QwtText &text)
{
    const QString source = text.text();
    // Qwt tells no text's format; a text is rich when it equals itself set as rich text (the
    // format's engine is part of a text's equality).
    QwtText rich = text;
    rich.setText(source, QwtText::RichText);
    if (!(rich == text))
        return source;
    QTextDocument document;
    document.setHtml(source);
    return document.toPlainText();
}
