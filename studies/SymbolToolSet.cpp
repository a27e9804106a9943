/*
 * Offers a symbol style, shown as icons drawn with Qwt itself, next to a size. The constructor
 * renders one icon per style and stores the style number as the item's data, which symbolStyle()
 * reads back.
 */
#include "studies/SymbolToolSet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <qwt_symbol.h>

#include <cmath>

SymbolToolSet::SymbolToolSet(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_symbols(new QComboBox(this)), m_size(new QSpinBox(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    m_symbols->setIconSize(QSize(24, 24));
    const qreal ratio = devicePixelRatioF();
    for (int i = QwtSymbol::Ellipse; i <= QwtSymbol::Hexagon; ++i) {
        // The pixmap is sized in device pixels, so a ratio of 1.5 gives 36 by 36, while painting
        // goes on in 24 by 24 logical units.
        QPixmap pixmap(int(std::round(24 * ratio)), int(std::round(24 * ratio)));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is copied into the icon.
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            const QRect tile = QRect(0, 0, 24, 24).adjusted(2, 2, -2, -2);
            painter.fillRect(tile, QColor(QStringLiteral("#535353")));
            QwtSymbol symbol(QwtSymbol::Style(i), QBrush(Qt::white),
                             QPen(QColor(QStringLiteral("#fdfdfd")), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
                             QSize(22, 22));
            // The symbol is scaled into 16 by 16 units, centred on the 20 by 20 tile.
            symbol.drawSymbol(&painter, QRectF(tile.adjusted(2, 2, -2, -2)));
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(tile);
        }
        const QIcon icon(pixmap);
        m_symbols->addItem(icon, QString(), i);
    }
    m_symbols->setMaxVisibleItems(m_symbols->count() + 1);
    // A style serves as an index here because the list starts at Ellipse, which is 0, and has no
    // gaps.
    m_symbols->setCurrentIndex(QwtSymbol::RTriangle);

    m_label->setText(QStringLiteral("<small>%1</small>").arg(tr("Symbol")));
    m_size->setToolTip(tr("Symbol Size"));
    m_size->setValue(16);
    layout->addWidget(m_label);
    layout->addWidget(m_symbols);
    layout->addWidget(m_size);
}

int SymbolToolSet::symbolSize() const
{
    return m_size->value();
}

int SymbolToolSet::symbolStyle() const
{
    return m_symbols->currentData().toInt();
}
