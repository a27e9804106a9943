/*
 * Paints and measures the title bars and frames of MDI panes, and passes what it does not handle
 * to the wrapped style. The constructor turns two SVG resources into icons with a normal and a
 * hovered picture. To paint a title bar, drawComplexControl fills it, asks subControlRect for the
 * cell of each button and of the title, and takes the glyph from standardPixmap, which judges
 * hover from the same option. Title height, cells and text depend on the widget's
 * DontShowWindowTitle property, read through hidesTitle, so that measuring and painting agree.
 */
#include "app/MdiStyle.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionTitleBar>
#include <QSvgRenderer>

namespace {

// Null unless the option really is a title-bar one; type and version are tested first because the
// static_cast itself checks nothing. Callers take null as the sign to fall back or to draw
// nothing.
const QStyleOptionTitleBar *titleBarOption(const QStyleOption *option)
{
    if (option && option->type == QStyleOption::SO_TitleBar && option->version >= 1)
        return static_cast<const QStyleOptionTitleBar *>(option);
    return nullptr;
}

QPixmap renderGlyph(const QByteArray &svg)
{
    QPixmap pixmap(MdiStyle::glyphSize, MdiStyle::glyphSize);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(svg);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

// The glyph of a title-bar cell; an off-screen empty rectangle when the cell is not shown.
const QRect hiddenCell(-MdiStyle::glyphSize, -MdiStyle::glyphSize, 0, 0);

} // namespace

// QProxyStyle takes ownership of baseStyle. The icons are rendered once here and reused at each
// repaint.
MdiStyle::MdiStyle(QStyle *baseStyle) : QProxyStyle(baseStyle)
{
    m_closeIcon = loadIcon(QStringLiteral(":/icons/titlebar_close-button.svg"));
    m_maximiseIcon = loadIcon(QStringLiteral(":/icons/titlebar_maximize_button.svg"));
}

// Recolours the SVG as text, so a shape takes part when its fill is spelled exactly fill:#7E7E7E,
// capitals included. That becomes fill:#141e23 for the Normal picture, and then fill:#eeeeee for
// the Selected one, which stands for hover. A resource that cannot be opened gives a null icon.
QIcon MdiStyle::loadIcon(const QString &resource)
{
    QIcon icon;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return icon;
    const QByteArray normalFill = QStringLiteral("fill:%1").arg(normalGlyphColor().name()).toLatin1();
    const QByteArray hoverFill = QStringLiteral("fill:%1").arg(hoverGlyphColor().name()).toLatin1();
    QByteArray svg = file.readAll();
    svg.replace("fill:#7E7E7E", normalFill);
    icon.addPixmap(renderGlyph(svg), QIcon::Normal, QIcon::Off);
    svg.replace(normalFill, hoverFill);
    icon.addPixmap(renderGlyph(svg), QIcon::Selected, QIcon::Off);
    return icon;
}

bool MdiStyle::hidesTitle(const QWidget *widget)
{
    // An unset property reads as false, so a pane shows its title by default, and so does a null
    // widget.
    return widget && widget->property("DontShowWindowTitle").toBool();
}

int MdiStyle::titleHeight(const QWidget *widget) const
{
    return hidesTitle(widget) ? slimTitleBarHeight : titleBarHeight;
}

void MdiStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                             const QWidget *widget) const
{
    if (element != PE_FrameWindow || !option) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QColor color = (option->state & State_Active) ? activeColor() : inactiveColor();
    painter->save();
    // The pen is centred on the rectangle's edge, so it is twice the frame width: with frameWidth
    // 1, a 2 px line leaves 1 px inside the rectangle.
    painter->setPen(QPen(color, 2 * frameWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect);
    painter->restore();
}

void MdiStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    if (control != CC_TitleBar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const QStyleOptionTitleBar *titleBar = titleBarOption(option);
    if (!titleBar)
        return;

    painter->save();
    const QColor color = (titleBar->state & State_Active) ? activeColor() : inactiveColor();
    const QRect r = titleBar->rect;
    painter->fillRect(r, color);
    const QPen pen(color, frameWidth, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
    painter->setPen(pen);
    const QPoint outline[] = {r.bottomLeft(), r.topLeft(), r.topRight(), r.bottomRight()};
    painter->drawPolyline(outline, 4);
    painter->drawLine(r.bottomLeft(), r.bottomRight());

    if (widget) {
        // The state picks one of two buttons for the same place: restore when maximised, else
        // maximise. Both need the maximise hint in the option's flags.
        const bool maximised = titleBar->titleBarState & Qt::WindowMaximized;
        const bool maxHint = titleBar->titleBarFlags & Qt::WindowMaximizeButtonHint;
        if (widget->windowFlags() & Qt::WindowCloseButtonHint) {
            const QRect cell = subControlRect(CC_TitleBar, titleBar, SC_TitleBarCloseButton, widget);
            drawItemPixmap(painter, cell, Qt::AlignCenter, standardPixmap(SP_TitleBarCloseButton, titleBar, widget));
        }
        if ((titleBar->subControls & SC_TitleBarMaxButton) && maxHint && !maximised) {
            const QRect cell = subControlRect(CC_TitleBar, titleBar, SC_TitleBarMaxButton, widget);
            drawItemPixmap(painter, cell, Qt::AlignCenter, standardPixmap(SP_TitleBarMaxButton, titleBar, widget));
        }
        if ((titleBar->subControls & SC_TitleBarNormalButton) && maxHint && maximised) {
            const QRect cell = subControlRect(CC_TitleBar, titleBar, SC_TitleBarNormalButton, widget);
            drawItemPixmap(painter, cell, Qt::AlignCenter,
                           standardPixmap(SP_TitleBarNormalButton, titleBar, widget));
        }
        if (!hidesTitle(widget)) {
            QFont font;
            font.setBold(true);
            font.setPointSize(9);
            painter->setFont(font);
            painter->setPen(titleTextColor());
            QString title = widget->windowTitle();
            // [*] is Qt's placeholder for the modified mark, and windowTitle() returns it
            // unreplaced.
            title.remove(QStringLiteral("[*]"));
            painter->drawText(subControlRect(CC_TitleBar, titleBar, SC_TitleBarLabel, widget), Qt::AlignVCenter,
                              title);
        }
    }
    painter->restore();
}

// Button cells are squares as high as the title bar, with the glyph centred in them. Close starts
// at x = 5, and maximise or restore at 13 + 2 * 5 = 23; whichever of those two does not apply gets
// the empty off-screen cell.
QRect MdiStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                               const QWidget *widget) const
{
    const QStyleOptionTitleBar *titleBar = control == CC_TitleBar ? titleBarOption(option) : nullptr;
    if (!titleBar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    const int h = titleHeight(widget);
    const bool maximised = titleBar->titleBarState & Qt::WindowMaximized;
    switch (subControl) {
    case SC_TitleBarCloseButton:
        return QRect(buttonMargin, 0, h, h);
    case SC_TitleBarMaxButton:
        return maximised ? hiddenCell : QRect(glyphSize + 2 * buttonMargin, 0, h, h);
    case SC_TitleBarNormalButton:
        return maximised ? QRect(glyphSize + 2 * buttonMargin, 0, h, h) : hiddenCell;
    case SC_TitleBarSysMenu:
        return QRect();
    case SC_TitleBarLabel: {
        if (hidesTitle(widget))
            return QRect();
        // The text starts after three steps of glyph and margin, 3 * (13 + 5) = 54, so a bar 200
        // wide leaves 146 for the title.
        const int left = 3 * (glyphSize + buttonMargin);
        return QRect(left, 0, titleBar->rect.width() - left, titleBarHeight);
    }
    default:
        return QProxyStyle::subControlRect(control, option, subControl, widget);
    }
}

int MdiStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_TitleBarHeight:
        return titleHeight(widget);
    case PM_MdiSubWindowFrameWidth:
        return frameWidth;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int MdiStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                        QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_Workspace_FillSpaceOnMaximize:
    case SH_TitleBar_AutoRaise:
        return 1;
    case SH_WindowFrame_Mask:
        // The mask becomes the whole rectangle, which keeps the pane's corners square; the type is
        // tested before the cast to the mask struct.
        if (returnData && returnData->type == QStyleHintReturn::SH_Mask && returnData->version <= 1 && option)
            static_cast<QStyleHintReturnMask *>(returnData)->region = option->rect;
        return 1;
    case SH_TabBar_CloseButtonPosition:
        // 0 is QTabBar::LeftSide, which puts tab close buttons at the left like those of the
        // panes.
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

QPixmap MdiStyle::standardPixmap(StandardPixmap standardPixmap, const QStyleOption *option,
                                 const QWidget *widget) const
{
    const QStyleOptionTitleBar *titleBar = titleBarOption(option);
    if (!titleBar)
        return QProxyStyle::standardPixmap(standardPixmap, option, widget);

    const QIcon *icon = nullptr;
    SubControl control = SC_None;
    switch (standardPixmap) {
    case SP_TitleBarCloseButton:
        icon = &m_closeIcon;
        control = SC_TitleBarCloseButton;
        break;
    case SP_TitleBarMaxButton:
        icon = &m_maximiseIcon;
        control = SC_TitleBarMaxButton;
        break;
    case SP_TitleBarNormalButton:
        // Restore shares the maximise glyph; just the control tested for hover differs.
        icon = &m_maximiseIcon;
        control = SC_TitleBarNormalButton;
        break;
    default:
        return QProxyStyle::standardPixmap(standardPixmap, option, widget);
    }
    // Hover needs both the mouse over the title bar and this very button active, so pointing at
    // close leaves maximise in its normal colour.
    const bool hovered = (titleBar->activeSubControls & control) && (titleBar->state & State_MouseOver);
    return icon->pixmap(QSize(glyphSize, glyphSize), hovered ? QIcon::Selected : QIcon::Normal, QIcon::Off);
}
