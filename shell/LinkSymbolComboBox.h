#pragma once

#include <QComboBox>

class LinkSymbol;

// The channel chooser of a document: "-" (not linked) and "1" to "4"; the item index is
// the channel, and the chooser and its LinkSymbol always agree.
class LinkSymbolComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit LinkSymbolComboBox(QWidget *parent = nullptr);

    LinkSymbol *linkSymbol() const { return m_linkSymbol; }

private:
    LinkSymbol *m_linkSymbol;
};
