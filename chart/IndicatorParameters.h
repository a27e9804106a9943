#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace hvta {

// One named parameter value of a study.
struct IndicatorParameter
{
    QString name;
    QVariant value;
};

// A study's parameter list, in parameter order.
using IndicatorParameters = QList<IndicatorParameter>;

} // namespace hvta
