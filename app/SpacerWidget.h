#pragma once

#include <QWidget>

// An empty widget that only takes up room in a bar.
class SpacerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SpacerWidget(QWidget *parent = nullptr) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
};
