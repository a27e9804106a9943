#pragma once

#include <QObject>
#include <QVariant>

class SheetCalculator;

// The global Sheet of a spreadsheet's engine: cell values for $ and files for require.
class ScriptSheetObject : public QObject
{
    Q_OBJECT

public:
    explicit ScriptSheetObject(SheetCalculator *calculator, QObject *parent = nullptr);

    Q_INVOKABLE QVariant value(QString ref);

public slots:
    void require(QString filePath);

private:
    SheetCalculator *m_calculator;
};
