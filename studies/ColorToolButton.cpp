/*
 * Paints a button filled with its colour and lets the user change that colour through a dialog
 * built on demand. A click leads to showColorDialog, the dialog's accepted colour comes back
 * through setColor, and colorChanged then triggers the repaint. The dialog lives from the first
 * click until it finishes, so the next click builds a new one from the current m_color.
 */
#include "studies/ColorToolButton.h"

#include <QColorDialog>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionToolButton>

ColorToolButton::ColorToolButton(QWidget *parent) : QToolButton(parent)
{
    connect(this, &QToolButton::clicked, this, &ColorToolButton::showColorDialog);
    connect(this, &ColorToolButton::colorChanged, this, QOverload<>::of(&QWidget::update));
    setColor(Qt::red);
}

void ColorToolButton::setColor(QColor arg)
{
    // Stops an unchanged colour from emitting, which also ends the loop when two objects pass
    // their colours to each other.
    if (m_color == arg)
        return;
    m_color = arg;
    emit colorChanged(arg);
}

void ColorToolButton::showColorDialog()
{
    // While the dialog is open, a further click only brings it forward and keeps the colour being
    // picked.
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(parentWidget());
        if (m_showAlpha)
            m_colorDialog->setOption(QColorDialog::ShowAlphaChannel);
        m_colorDialog->setCurrentColor(m_color);
        connect(m_colorDialog, &QDialog::finished, this, &ColorToolButton::deleteDialogOnClose);
        connect(m_colorDialog, &QColorDialog::colorSelected, this, &ColorToolButton::setColor);
    }
    m_colorDialog->show();
    m_colorDialog->raise();
    m_colorDialog->activateWindow();
}

void ColorToolButton::deleteDialogOnClose()
{
    // deleteLater is needed because the dialog is still emitting finished; clearing the pointer at
    // once lets a click before the deletion build a new dialog.
    if (m_colorDialog)
        m_colorDialog->deleteLater();
    m_colorDialog = nullptr;
}

void ColorToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QRect r = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
    const QRect inner = r.adjusted(2, 2, -2, -2);
    // An invalid QColor reports alpha 255, so it gets no chequer and ends in the else branch
    // below: white with a red diagonal.
    if (m_color.alpha() < 255) {
        // A chequer shows through a transparent colour.
        const int middle = inner.center().x();
        painter.fillRect(QRect(QPoint(inner.left(), inner.top()), QPoint(middle, inner.bottom())), QColor(192, 192, 192));
        painter.fillRect(QRect(QPoint(middle, inner.top()), inner.bottomRight()), QColor(128, 128, 128));
    }
    if (m_color.isValid()) {
        painter.fillRect(inner, m_color);
    } else {
        painter.fillRect(inner, Qt::white);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::red, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.restore();
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(hasFocus() ? palette().color(QPalette::Highlight) : QColor(Qt::black));
    painter.drawRect(r.adjusted(1, 1, -1, -1));
    painter.setPen(Qt::white);
    painter.drawRect(r.adjusted(2, 2, -2, -2));

    QRect disabledArea = rect();
    if (popupMode() == MenuButtonPopup && menu()) {
        // Narrows option.rect to the arrow part for the style primitives below; r was computed
        // from the full rectangle before this.
        option.rect = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        disabledArea = option.rect;
        if ((option.activeSubControls & QStyle::SC_ToolButtonMenu) && (option.state & QStyle::State_MouseOver))
            style()->drawPrimitive(QStyle::PE_IndicatorButtonDropDown, &option, &painter, this);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
    }
    if (!isEnabled()) {
        QColor veil = palette().color(QPalette::Window);
        veil.setAlpha(128);
        painter.fillRect(disabledArea, veil);
    }
}
