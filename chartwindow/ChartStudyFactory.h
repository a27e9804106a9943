#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class IndicatorPlot;
struct ChartStudyRecord;

namespace hvta {
class IndicatorAttributes;
}

namespace yarlow {
class Log;
}

// Makes the studies named in chart files and templates. Built-in studies are made by name
// without their stored settings, TA-Lib studies by function name with the stored settings, and
// script studies by the creator the application hands over. A script study's name must be a bare file name found in one of
// the script folders: a chart file may come from an imported archive, and a name such as
// "../../x.js" or "/tmp/x.js" must not run a script from anywhere else.
class ChartStudyFactory
{
public:
    using Creator = std::function<IndicatorPlot *(const ChartStudyRecord &record)>;
    using ScriptCreator = std::function<IndicatorPlot *(const QString &filePath, const ChartStudyRecord &record)>;
    using BuiltIn = std::function<IndicatorPlot *()>;

    // Knows the built-in studies of the chart core ("MA", "ICHIMOKU", "Volume", "Stoch",
    // "MACD", "RSI").
    ChartStudyFactory();

    void setBuiltIn(const QString &name, BuiltIn create);
    void setScriptCreator(ScriptCreator create) { m_script = std::move(create); }
    void setScriptFolders(const QStringList &folders) { m_scriptFolders = folders; }
    // The program log, where a chart read without some of its studies says so; none: silent.
    void setLog(std::shared_ptr<yarlow::Log> log) { m_log = std::move(log); }
    std::shared_ptr<yarlow::Log> log() const { return m_log; }

    // A new study for the record, or null when it cannot be made.
    IndicatorPlot *create(const ChartStudyRecord &record) const;
    // The record's settings as a study takes them (the caller owns the result).
    static hvta::IndicatorAttributes *attributesOf(const ChartStudyRecord &record);
    // The script file a record names: the last of the script folders that holds it; empty when
    // none does or the name is not a bare file name.
    QString scriptPath(const QString &name) const;

private:
    QHash<QString, BuiltIn> m_builtIns;
    ScriptCreator m_script;
    QStringList m_scriptFolders;
    std::shared_ptr<yarlow::Log> m_log;
};
