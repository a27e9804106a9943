#pragma once

#include "studies/StyleSampleItemDelegate.h"

// The popup items of the line styles combo.
class PenStyleItemDelegate : public StyleSampleItemDelegate
{
    Q_OBJECT

public:
    explicit PenStyleItemDelegate(QObject *parent = nullptr);
};
