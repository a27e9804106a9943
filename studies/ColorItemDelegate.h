#pragma once

#include <QStyledItemDelegate>

#include <memory>

class QItemEditorFactory;

// The item delegate of colour cells in pen tables: a QColor cell is edited in a combo of the
// user's swatches; other cells get the standard editors.
class ColorItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ColorItemDelegate(QObject *parent = nullptr);
    ~ColorItemDelegate() override;

private:
    std::unique_ptr<QItemEditorFactory> m_factory;
};
