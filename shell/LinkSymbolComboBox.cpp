/*
 * Ties the combo box index and the link's channel together in both directions; the echo stops
 * because setChannel and setCurrentIndex both ignore a value they already hold.
 */
#include "shell/LinkSymbolComboBox.h"

#include "shell/LinkSymbol.h"

LinkSymbolComboBox::LinkSymbolComboBox(QWidget *parent) : QComboBox(parent), m_linkSymbol(new LinkSymbol(this))
{
    addItems({QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
              QStringLiteral("4")});
    setToolTip(tr("Linking Symbol by Channel"));
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), m_linkSymbol, &LinkSymbol::setChannel);
    connect(m_linkSymbol, &LinkSymbol::channelChanged, this, &QComboBox::setCurrentIndex);
}
