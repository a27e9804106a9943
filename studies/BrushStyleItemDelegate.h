#pragma once

#include "studies/StyleSampleItemDelegate.h"

// The popup items of the fill patterns combo.
class BrushStyleItemDelegate : public StyleSampleItemDelegate
{
    Q_OBJECT

public:
    explicit BrushStyleItemDelegate(QObject *parent = nullptr);
};
