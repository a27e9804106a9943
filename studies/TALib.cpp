/*
 * Looks functions up in TA-Lib's own table and wraps what it finds in TAFuncInfo objects. Lookups
 * and the walk first call ensureInitialized(), so no caller has to start TA-Lib itself. A failed
 * lookup shows in the return value, while the walk reports through a signal.
 */
#include "studies/TALib.h"

#include "studies/TAFuncInfo.h"

#include <ta_libc.h>

#include <QtGlobal>

TALib::TALib(QObject *parent)
    : QObject(parent)
{
}

void TALib::ensureInitialized()
{
    // A static local runs its initialiser once, even when threads arrive together; a failed start
    // is logged and not tried again.
    static const bool initialized = [] {
        const TA_RetCode code = TA_Initialize();
        if (code != TA_SUCCESS)
            qWarning("TALib: initialisation failed (%d)", int(code));
        return code == TA_SUCCESS;
    }();
    Q_UNUSED(initialized);
}

TAFuncInfo *TALib::funcInfo(const QString &name)
{
    ensureInitialized();
    if (name.isEmpty())
        return nullptr;
    const QByteArray latin1 = name.toLatin1();
    const TA_FuncHandle *handle = nullptr;
    if (TA_GetFuncHandle(latin1.constData(), &handle) != TA_SUCCESS || !handle)
        return nullptr;
    auto *info = new TAFuncInfo(handle);
    if (!info->info()) {
        delete info;
        return nullptr;
    }
    return info;
}

bool TALib::hasFunction(const QString &name)
{
    ensureInitialized();
    if (name.isEmpty())
        return false;
    const QByteArray latin1 = name.toLatin1();
    const TA_FuncHandle *handle = nullptr;
    return TA_GetFuncHandle(latin1.constData(), &handle) == TA_SUCCESS && handle;
}

void TALib::enumFunctions()
{
    ensureInitialized();
    // The callback is a plain C function pointer and can capture nothing, so the object travels as
    // the opaque argument.
    TA_ForEachFunc(
        [](const TA_FuncInfo *info, void *self) {
            emit static_cast<TALib *>(self)->funcEnumerated(new TAFuncInfo(info));
        },
        this);
}
