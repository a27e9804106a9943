#pragma once

#include <QLabel>
#include <QPointer>

class QAbstractItemModel;

// The placeholder text of a table view: shown while the model has no rows, laid over the
// table below its header row.
class EmptyModelViewLabel : public QLabel
{
    Q_OBJECT

public:
    explicit EmptyModelViewLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setModel(QAbstractItemModel *model);
    void setWidget(QWidget *widget);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void updateVisibility();

private:
    QPointer<QAbstractItemModel> m_model;
    QPointer<QWidget> m_widget;
};
