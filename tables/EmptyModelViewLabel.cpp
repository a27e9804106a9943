/*
 * Shows a label over a watched widget while a model has no rows. setModel() ties visibility to the
 * model's row signals, and setWidget() installs an event filter that refits the label when the
 * widget is resized. Both are held by QPointer, so either may be destroyed before the label.
 */
#include "tables/EmptyModelViewLabel.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QResizeEvent>
#include <QTableView>

EmptyModelViewLabel::EmptyModelViewLabel(QWidget *parent, Qt::WindowFlags flags)
    : QLabel(parent, flags)
{
    // Lets clicks and wheel events reach the widget beneath while the label covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
}

void EmptyModelViewLabel::updateVisibility()
{
    // Having no model counts as empty, so the label shows then too.
    setVisible(!(m_model && m_model->rowCount(QModelIndex()) > 0));
}

void EmptyModelViewLabel::setModel(QAbstractItemModel *model)
{
    if (m_model == model)
        return;
    // Otherwise row changes in the old model would go on triggering updateVisibility().
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!model)
        return;
    updateVisibility();
    connect(model, &QAbstractItemModel::rowsInserted, this, &EmptyModelViewLabel::updateVisibility);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &EmptyModelViewLabel::updateVisibility);
    connect(model, &QAbstractItemModel::modelReset, this, &EmptyModelViewLabel::updateVisibility);
}

void EmptyModelViewLabel::setWidget(QWidget *widget)
{
    if (m_widget == widget)
        return;
    if (m_widget)
        m_widget->removeEventFilter(this);
    m_widget = widget;
    if (widget)
        widget->installEventFilter(this);
}

bool EmptyModelViewLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Resize) {
        const auto *resizeEvent = static_cast<QResizeEvent *>(event);
        int headerHeight = 0;
        if (auto *table = qobject_cast<QTableView *>(m_widget.data()))
            headerHeight = table->horizontalHeader()->height();
        // For a 400 by 300 table with a header 25 high, the label sits at (0, 25) and measures 400
        // by 275.
        move(0, headerHeight);
        resize(resizeEvent->size().width(), resizeEvent->size().height() - headerHeight);
    }
    return QLabel::eventFilter(watched, event);
}
