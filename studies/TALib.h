#pragma once

#include <QObject>

class TAFuncInfo;

// The TA-Lib function catalogue: walks TA-Lib's function table and looks functions up by name.
// The only way into TA-Lib besides TAFunction; both make sure TA-Lib is initialised first.
class TALib : public QObject
{
    Q_OBJECT
public:
    explicit TALib(QObject *parent = nullptr);

    // A new description of the function spelled as TA-Lib spells it ("SMA"), owned by the
    // caller; null for a name TA-Lib does not know.
    static TAFuncInfo *funcInfo(const QString &name);
    static bool hasFunction(const QString &name);

    // Initialises TA-Lib once per process (that loads its candle settings, without which
    // every candlestick pattern is wrong); changes no other global setting.
    static void ensureInitialized();

public slots:
    // Emits funcEnumerated for every TA-Lib function, in TA-Lib's table order; the receiver
    // owns each description.
    void enumFunctions();

signals:
    void funcEnumerated(TAFuncInfo *funcInfo);
};
