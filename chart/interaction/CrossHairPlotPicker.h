#pragma once

#include <qwt_plot_picker.h>

// A crosshair that follows the mouse over the canvas and can be driven from outside, so the
// chart window can show the same time on all its panes. It shows no tracker text.
class CrossHairPlotPicker : public QwtPlotPicker
{
    Q_OBJECT
public:
    CrossHairPlotPicker(int xAxis, int yAxis, QWidget *canvas);
    ~CrossHairPlotPicker() override;

public slots:
    void setDisabled(bool disable);
    void doAppend(const QPoint &pos);
    void doMove(const QPoint &pos);
    void doEnd(bool ok);
    void doEnd();

protected:
    void widgetEnterEvent(QEvent *event) override;
    void widgetMouseMoveEvent(QMouseEvent *event) override;
    void widgetLeaveEvent(QEvent *event) override;
    QwtText trackerTextF(const QPointF &pos) const override;

private:
    // Begins the cross at the point and reports it there.
    void startAt(const QPoint &pos);
};
