/*
 * Declares a plot text label that stores its brush and the text colour derived from it, to reapply
 * both when the text changes.
 */
#pragma once

#include <QBrush>
#include <QColor>
#include <qwt_plot_textlabel.h>

class QwtPlot;

// The pane caption (instrument or indicator name) in a coloured box.
class PlotDisplayName : public QwtPlotTextLabel
{
public:
    explicit PlotDisplayName(QwtPlot *plot);
    ~PlotDisplayName() override;

    void setDisplayName(const QString &text, bool upperCase);
    void setBrush(const QBrush &brush);
    QBrush brush() const { return m_brush; }
    QColor textColor() const { return m_textColor; }
    void setVisible(bool on) override;

private:
    void refreshText();

    // Kept because detach() clears plot(), and setVisible(true) needs the pane to attach to again.
    QwtPlot *m_plot;
    QBrush m_brush;
    QColor m_textColor;
};
