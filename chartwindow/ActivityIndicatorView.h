#pragma once

#include <QColor>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

class QTAChartChart;

// A translucent tint laid over the chart's panes while its data stream loads a new series;
// it fades in on a show and out on a hide, follows the watched widget's geometry and lets the
// mouse through.
class ActivityIndicatorView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity)

public:
    static constexpr double VisibleOpacity = 0.45;

    ActivityIndicatorView(QObject *target, QTAChartChart *chart);
    ~ActivityIndicatorView() override;

    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double opacity() const { return m_opacity; }
    // The running fade, null when none runs.
    QPropertyAnimation *animation() const { return m_animation; }

public slots:
    void startAnimating();
    void stopAnimating();
    void setOpacity(double o);
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void hideFinished();

private:
    QPointer<QObject> m_target;
    QColor m_color;
    double m_opacity = VisibleOpacity;
    QPointer<QPropertyAnimation> m_animation;
};
