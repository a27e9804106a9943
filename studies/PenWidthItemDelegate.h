#pragma once

#include "studies/StyleSampleItemDelegate.h"

// The popup items of the line widths combo.
class PenWidthItemDelegate : public StyleSampleItemDelegate
{
    Q_OBJECT

public:
    explicit PenWidthItemDelegate(QObject *parent = nullptr);
};
