#pragma once

#include <QObject>

class QwtPlotItem;

// A pointer to a plot item that clears itself when the item leaves its plot (detached or
// deleted with it), for tools that keep an item between user actions.
class QwtPlotItemWeakPointer : public QObject
{
    Q_OBJECT

public:
    // Holds null for a null item or one without a plot.
    explicit QwtPlotItemWeakPointer(QwtPlotItem *item);
    ~QwtPlotItemWeakPointer() override;

    QwtPlotItem *data() const { return m_item; }
    QwtPlotItem *operator->() const { return m_item; }
    explicit operator bool() const { return m_item != nullptr; }

signals:
    void detached();

private slots:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

private:
    QwtPlotItem *m_item = nullptr;
};
