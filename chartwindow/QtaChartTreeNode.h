#pragma once

#include <QList>
#include <QString>

class QwtText;

// One node of the chart outliner's tree: a pane, an overlay, a plot item or the root. A node
// owns its children.
class QtaChartTreeNode
{
public:
    enum Type { PlotNode = 0, PlotItemNode = 1, PlotOverlayNode = 2, RootNode = 3 };

    QtaChartTreeNode(QtaChartTreeNode *parent, void *object);
    virtual ~QtaChartTreeNode();
    QtaChartTreeNode(const QtaChartTreeNode &) = delete;
    QtaChartTreeNode &operator=(const QtaChartTreeNode &) = delete;

    virtual int type() const = 0;

    QString text() const { return m_text; }
    QtaChartTreeNode *parent() const { return m_parent; }
    const QList<QtaChartTreeNode *> &children() const { return m_children; }
    void *object() const { return m_object; }
    int row() const;

    void appendChild(QtaChartTreeNode *child);
    // Removes and deletes the child at `row`.
    void removeChild(int row);
    void deleteChildren();

    // A title as the chart shows it, as plain text: a rich title's characters without its
    // markup and entities, a plain one as it is.
    static QString plainText(const QwtText &text);

protected:
    QString m_text;

private:
    QtaChartTreeNode *m_parent;
    QList<QtaChartTreeNode *> m_children;
    void *m_object;
};
