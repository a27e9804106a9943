/*
 * Declares a proxy style that overrides painting, geometry, metrics, hints and pixmaps together,
 * since they have to agree on the same title height and button cells. What it does not handle goes
 * on to the style given to the constructor. Sizes and colours are public constants and static
 * functions, and the two icons are built once at construction.
 */
#pragma once

#include <QIcon>
#include <QProxyStyle>

// Flat, light-grey title bars for the MDI panes: close and maximise at the left, glyphs
// recoloured from two SVG resources, a bold 9-point title, a 1 px frame, and a slim title
// bar without text for panes with the "DontShowWindowTitle" property.
class MdiStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit MdiStyle(QStyle *baseStyle);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption *option = nullptr,
                           const QWidget *widget = nullptr) const override;

    // In pixels. The sizes are tied: a glyph must fit the slim bar (13 in 14), and the title
    // starts at 3 * (13 + 5) = 54, so a larger glyph or margin also moves the title.
    static constexpr int glyphSize = 13;
    static constexpr int buttonMargin = 5;
    static constexpr int titleBarHeight = 20;
    static constexpr int slimTitleBarHeight = 14;
    static constexpr int frameWidth = 1;

    static QColor normalGlyphColor() { return QColor(20, 30, 35); }
    static QColor hoverGlyphColor() { return QColor(238, 238, 238); }
    static QColor activeColor() { return QColor(181, 178, 177); }
    static QColor inactiveColor() { return QColor(141, 141, 141); }
    static QColor titleTextColor() { return QColor(20, 30, 35); }

    const QIcon &closeIcon() const { return m_closeIcon; }
    const QIcon &maximiseIcon() const { return m_maximiseIcon; }

private:
    static QIcon loadIcon(const QString &resource);
    static bool hidesTitle(const QWidget *widget);
    int titleHeight(const QWidget *widget) const;

    // Each holds the normal glyph under QIcon::Normal and the hovered one under QIcon::Selected,
    // and is null when its resource could not be opened.
    QIcon m_closeIcon;
    QIcon m_maximiseIcon;
};
