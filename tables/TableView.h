#pragma once

#include <QSize>
#include <QPoint>
#include <QTableView>

class EmptyModelViewLabel;
class StyledItemDelegate;

// The table view of the program: a placeholder text while the model is empty, a default
// delegate that keeps prices in full, and a printable copy of itself.
class TableView : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString placeholderText READ placeholderText WRITE setPlaceholderText)

public:
    explicit TableView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;

    QString placeholderText() const;
    void setPlaceholderText(const QString &text);

    EmptyModelViewLabel *placeholderLabel() const { return m_label; }
    StyledItemDelegate *defaultDelegate() const { return m_delegate; }

public slots:
    void renderPrint(QPainter *painter, QSize size, QPoint pos);
    void renderPrint(QPainter *painter, QSize size);
    void renderPrint(QPainter *painter);

private:
    EmptyModelViewLabel *m_label;
    StyledItemDelegate *m_delegate;
};
