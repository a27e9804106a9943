/*
 * Fades by animating the opacity property: each step goes through setOpacity, which schedules a
 * repaint, and paintEvent fills the widget with the colour at that alpha. Starting and stopping
 * call show and hide, which both end up in setVisible, where the fade is made. Separately, the
 * event filter copies the target's size and position as they change.
 */
#include "chartwindow/ActivityIndicatorView.h"

#include "chartwindow/QTAChartChart.h"

#include <QMoveEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>

#include <cmath>

ActivityIndicatorView::ActivityIndicatorView(QObject *target, QTAChartChart *chart)
    : QWidget(chart), m_target(target)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (target)
        target->installEventFilter(this);
}

ActivityIndicatorView::~ActivityIndicatorView() = default;

void ActivityIndicatorView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ActivityIndicatorView::startAnimating()
{
    show();
}

void ActivityIndicatorView::stopAnimating()
{
    hide();
}

void ActivityIndicatorView::setOpacity(double o)
{
    if (o == m_opacity && !std::isnan(o))
        return;
    m_opacity = o;
    update();
}

void ActivityIndicatorView::setVisible(bool visible)
{
    // One fade at a time: a show that comes during a fade-out stops it, so its end cannot
    // hide the tint the show asked for.
    if (m_animation) {
        m_animation->disconnect(this);
        m_animation->stop();
    }
    // No start value is set, so the fade begins at the current opacity: a show during a fade-out
    // that has reached 0.2 rises from 0.2 to 0.45 without a jump.
    auto *animation = new QPropertyAnimation(this, "opacity", this);
    animation->setEndValue(visible ? VisibleOpacity : 0.0);
    if (visible) {
        animation->setEasingCurve(QEasingCurve::InCubic);
        QWidget::setVisible(true);
    } else {
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The widget has to stay visible for the fade-out to be painted, so the real hide waits
        // for the end of the animation.
        connect(animation, &QPropertyAnimation::finished, this, &ActivityIndicatorView::hideFinished);
    }
    m_animation = animation;
    // The animation deletes itself once stopped, and the guarded pointer then becomes null, which
    // the check at the top of this method relies on.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ActivityIndicatorView::hideFinished()
{
    QWidget::setVisible(false);
}

bool ActivityIndicatorView::eventFilter(QObject *watched, QEvent *event)
{
    if (m_target && watched == m_target) {
        if (event->type() == QEvent::Resize)
            resize(static_cast<QResizeEvent *>(event)->size());
        else if (event->type() == QEvent::Move)
            move(static_cast<QMoveEvent *>(event)->pos());
    }
    // Returning false lets the target handle its own resize and move as usual.
    return false;
}

void ActivityIndicatorView::paintEvent(QPaintEvent *)
{
    QColor c = m_color;
    c.setAlphaF(qBound(0.0, m_opacity, 1.0));
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(c, Qt::SolidPattern));
}
