#pragma once

#include "chartwindow/TextToolDialog.h"

class QwtPlotItem;

// Changes the text and font of a text marker already on a chart; closes without writing when
// the marker leaves its pane.
class TextToolEditDialog : public TextToolDialog
{
    Q_OBJECT

public:
    explicit TextToolEditDialog(QWidget *parent = nullptr);

    void setMarker(QwtPlotItem *marker);
    QwtPlotItem *marker() const { return m_marker; }

    // Opens the dialog for a text marker; false for any other item.
    static bool editItem(QwtPlotItem *item, QWidget *parent);

public slots:
    void accept() override;

private slots:
    void onItemAttached(QwtPlotItem *plotItem, bool on);

private:
    QwtPlotItem *m_marker = nullptr;
};
