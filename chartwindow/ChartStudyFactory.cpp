/*
 * Turns a ChartStudyRecord into a new study. create() goes by the record's type: "b" picks a
 * function from the table the constructor fills, "js" finds the file with scriptPath() and hands
 * it to the script creator, and "talib" builds a plot with the settings from attributesOf(). The
 * script creator and the script folders have to be set first, or script records give null.
 */
#include "chartwindow/ChartStudyFactory.h"

#include "chart/IchimokuStudy.h"
#include "chart/MacdPlot.h"
#include "chart/MovingAveragePlot.h"
#include "chart/RelativeStrengthIndexPlot.h"
#include "chart/StochasticOscillatorPlot.h"
#include "chart/VolumeIndicator.h"
#include "chartwindow/ChartStudyRecord.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TALib.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

ChartStudyFactory::ChartStudyFactory()
{
    setBuiltIn(QStringLiteral("MA"), [] { return new MovingAveragePlot; });
    setBuiltIn(QStringLiteral("ICHIMOKU"), [] { return new IchimokuStudy; });
    setBuiltIn(QStringLiteral("Volume"), [] { return new VolumeIndicator; });
    setBuiltIn(QStringLiteral("Stoch"), [] { return new StochasticOscillatorPlot; });
    setBuiltIn(QStringLiteral("MACD"), [] { return new MacdPlot; });
    setBuiltIn(QStringLiteral("RSI"), [] { return new RelativeStrengthIndexPlot; });
}

void ChartStudyFactory::setBuiltIn(const QString &name, BuiltIn create)
{
    // An entry of the same name is replaced, so a later call can put another study in the place of
    // a built-in one.
    m_builtIns.insert(name, std::move(create));
}

IndicatorPlot *ChartStudyFactory::create(const ChartStudyRecord &record) const
{
    if (record.name.isEmpty())
        return nullptr;
    if (record.type == QLatin1String("b")) {
        // value() gives an empty function for an unknown name, and calling that would throw, hence
        // the test before the call.
        const BuiltIn create = m_builtIns.value(record.name);
        return create ? create() : nullptr;
    }
    if (record.type == QLatin1String("js")) {
        const QString path = scriptPath(record.name);
        return !path.isEmpty() && m_script ? m_script(path, record) : nullptr;
    }
    // A record without a type counts as a TA-Lib study.
    if (record.type.isEmpty() || record.type == QLatin1String("talib")) {
        if (!TALib::hasFunction(record.name))
            qWarning() << "TALib:" << record.name << "not available";
        return new TaLibIndicatorPlot(record.name, attributesOf(record));
    }
    return nullptr;
}

hvta::IndicatorAttributes *ChartStudyFactory::attributesOf(const ChartStudyRecord &record)
{
    auto *attributes = new hvta::IndicatorAttributes;
    attributes->setPriceSource(record.priceSource);
    attributes->setLevels(record.levels);
    attributes->setDisplayDigits(record.displayDigits);
    attributes->setYMax(record.yMax);
    attributes->setYMin(record.yMin);
    attributes->setBarsOffset(record.barsOffset);
    attributes->setParameters(record.parameters);
    QVariantList pens;
    for (const QPen &pen : record.pens)
        pens.append(QVariant::fromValue(pen));
    attributes->setPens(pens);
    return attributes;
}

QString ChartStudyFactory::scriptPath(const QString &name) const
{
    // This has to come before the path is built: QDir::filePath() returns an absolute name
    // unchanged and leaves ".." in place.
    if (!ChartStudyRecord::isBareFileName(name))
        return QString();
    QString found;
    // The loop goes on after a hit, so a file in a later folder overrides one of the same name in
    // an earlier folder.
    for (const QString &folder : m_scriptFolders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            found = path;
    }
    return found;
}
