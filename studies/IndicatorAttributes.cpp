#include "studies/IndicatorAttributes.h"

namespace hvta {

IndicatorAttributes::IndicatorAttributes()
    : QObject(nullptr)
{
    // Signals and slots carry the record by pointer, queued ones too.
    static const int type = qRegisterMetaType<hvta::IndicatorAttributes *>();
    Q_UNUSED(type);
}

QVariant parameterValue(const IndicatorParameters &parameters, const QString &name)
{
    for (const IndicatorParameter &parameter : parameters)
        if (parameter.name == name)
            return parameter.value;
    return QVariant();
}

} // namespace hvta
