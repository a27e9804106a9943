#include "scripting/ScriptNativeGuard.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptEngine.h"

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QtGlobal>

#include <private/qjsvalue_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4functionobject_p.h>
#include <private/qv4memberdata_p.h>
#include <private/qv4scopedvalue_p.h>

#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#if defined(Q_OS_WIN)
#include <windows.h>
#elif defined(Q_OS_DARWIN)
#include <pthread.h>
#elif defined(Q_OS_UNIX)
#include <pthread.h>
#if defined(Q_OS_FREEBSD) || defined(Q_OS_OPENBSD) || defined(Q_OS_NETBSD)
#include <pthread_np.h>
#endif
#endif

namespace {

using QV4::ReturnedValue;
using Call = QV4::VTable::Call;
using Construct = QV4::VTable::CallAsConstructor;

// The native stack a built-in must find when it starts: enough for the deepest work a built-in
// does on its own before it calls another function (compiling a program nested as deep as the
// guards let through, a regular expression's groups, the engine's throw), with room to spare
// for the larger frames of a sanitizer build. A thread with a small stack keeps a quarter.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMargin = 2 * 1024 * 1024;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kMargin = 2 * 1024 * 1024;
#else
constexpr std::size_t kMargin = 1024 * 1024;
#endif
#else
constexpr std::size_t kMargin = 1024 * 1024;
#endif
// Where the stack of a thread cannot be asked for: what is taken below the first check.
constexpr std::size_t kUnknownStack = 1024 * 1024;

// The lowest address at which a built-in may start on this thread; null until the first check.
thread_local char *t_stackLimit = nullptr;

inline char *stackPointer()
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<char *>(__builtin_frame_address(0));
#else
    volatile char here = 0;
    return const_cast<char *>(&here);
#endif
}

// The bounds of this thread's stack, from the system where it tells them.
bool threadStack(char **low, std::size_t *size)
{
#if defined(Q_OS_WIN)
    ULONG_PTR lowest = 0, highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    *low = reinterpret_cast<char *>(lowest);
    *size = std::size_t(highest - lowest);
    return lowest != 0 && highest > lowest;
#elif defined(Q_OS_DARWIN)
    char *high = static_cast<char *>(pthread_get_stackaddr_np(pthread_self()));
    *size = pthread_get_stacksize_np(pthread_self());
    *low = high - *size;
    return high != nullptr && *size > 0;
#elif defined(Q_OS_UNIX)
    pthread_attr_t attributes;
#if defined(Q_OS_FREEBSD) || defined(Q_OS_OPENBSD) || defined(Q_OS_NETBSD)
    pthread_attr_init(&attributes);
    if (pthread_attr_get_np(pthread_self(), &attributes) != 0) {
        pthread_attr_destroy(&attributes);
        return false;
    }
#else
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return false;
#endif
    void *address = nullptr;
    const bool known = pthread_attr_getstack(&attributes, &address, size) == 0;
    pthread_attr_destroy(&attributes);
    *low = static_cast<char *>(address);
    return known && address != nullptr && *size > 0;
#else
    Q_UNUSED(low);
    Q_UNUSED(size);
    return false;
#endif
}

Q_NEVER_INLINE char *stackLimitOfThisThread()
{
    char *here = stackPointer();
    char *low = nullptr;
    std::size_t size = 0;
    if (!threadStack(&low, &size) || here < low || std::size_t(here - low) > size) {
        size = kUnknownStack;
        low = here - size;
    }
    t_stackLimit = low + qMin(kMargin, size / 4);
    return t_stackLimit;
}

inline bool stackIsLow(const QV4::ExecutionEngine *engine)
{
    char *limit = t_stackLimit;
    if (Q_UNLIKELY(limit == nullptr))
        limit = stackLimitOfThisThread();
    return stackPointer() < limit || engine->jsStackTop > engine->jsStackLimit;
}

Q_NEVER_INLINE ReturnedValue refuse(QV4::ExecutionEngine *engine)
{
    return engine->throwRangeError(QStringLiteral("Maximum call stack size exceeded."));
}

// The originals behind the checked entries, one slot for each distinct built-in: the entries
// are plain functions shared by all engines, and the slot is the only thing an entry knows.
// A slot is written once, before any function is given its entry.
constexpr int kCallSlots = 1024;
constexpr int kConstructSlots = 256;
Call g_calls[kCallSlots];
Construct g_constructs[kConstructSlots];

template <int I>
ReturnedValue checkedCall(const QV4::FunctionObject *f, const QV4::Value *thisObject, const QV4::Value *argv, int argc)
{
    QV4::ExecutionEngine *engine = f->engine();
    if (Q_UNLIKELY(stackIsLow(engine)))
        return refuse(engine);
    return g_calls[I](f, thisObject, argv, argc);
}

template <int I>
ReturnedValue checkedConstruct(const QV4::FunctionObject *f, const QV4::Value *argv, int argc, const QV4::Value *newTarget)
{
    QV4::ExecutionEngine *engine = f->engine();
    if (Q_UNLIKELY(stackIsLow(engine)))
        return refuse(engine);
    return g_constructs[I](f, argv, argc, newTarget);
}

template <int... I>
constexpr std::array<Call, sizeof...(I)> callEntries(std::integer_sequence<int, I...>)
{
    return {{&checkedCall<I>...}};
}

template <int... I>
constexpr std::array<Construct, sizeof...(I)> constructEntries(std::integer_sequence<int, I...>)
{
    return {{&checkedConstruct<I>...}};
}

constexpr std::array<Call, kCallSlots> kCallEntries = callEntries(std::make_integer_sequence<int, kCallSlots>());
constexpr std::array<Construct, kConstructSlots> kConstructEntries =
    constructEntries(std::make_integer_sequence<int, kConstructSlots>());

// bind and the functions it makes: bind's entry gives what it made the checked entries too.
std::atomic<Call> g_bind{nullptr};
std::atomic<Call> g_boundCall{nullptr};
std::atomic<Call> g_boundCallEntry{nullptr};
std::atomic<Construct> g_boundConstruct{nullptr};
std::atomic<Construct> g_boundConstructEntry{nullptr};

ReturnedValue checkedBind(const QV4::FunctionObject *f, const QV4::Value *thisObject, const QV4::Value *argv, int argc)
{
    QV4::ExecutionEngine *engine = f->engine();
    if (Q_UNLIKELY(stackIsLow(engine)))
        return refuse(engine);
    QV4::Scope scope(engine);
    QV4::ScopedValue made(scope, g_bind.load(std::memory_order_relaxed)(f, thisObject, argv, argc));
    const QV4::FunctionObject *bound = made->as<QV4::FunctionObject>();
    if (engine->hasException || bound == nullptr)
        return made->asReturnedValue();
    QV4::Heap::FunctionObject *d = bound->d();
    if (d->jsCall != g_boundCall.load(std::memory_order_relaxed))
        return made->asReturnedValue();
    d->jsCall = g_boundCallEntry.load(std::memory_order_relaxed);
    if (d->jsConstruct != nullptr && d->jsConstruct == g_boundConstruct.load(std::memory_order_relaxed))
        d->jsConstruct = g_boundConstructEntry.load(std::memory_order_relaxed);
    // A call of the bound function puts all its arguments on the engine's stack unchecked, and
    // binding a bound function adds to them: they are bounded as one call's arguments are.
    const QV4::Heap::MemberData *arguments = static_cast<const QV4::Heap::BoundFunction *>(d)->boundArgs;
    const int most = ScriptEngine::maxElements(engine->jsEngine());
    if (arguments != nullptr && arguments->values.size > uint(most)) {
        return engine->throwRangeError(QStringLiteral("Function.prototype.bind: %1 is more than one call may make (%2).")
                                           .arg(arguments->values.size)
                                           .arg(most));
    }
    return made->asReturnedValue();
}

// The slots given so far, by original, and the entries given out.
struct Slots
{
    std::mutex mutex;
    QHash<quintptr, int> calls;
    QHash<quintptr, int> constructs;
    QHash<quintptr, bool> entries;
    bool full = false;
};

Slots &entrySlots()
{
    static Slots s;
    return s;
}

// The entry for a built-in, or the built-in itself when it has one or no slot is left. Called
// with the slots locked.
Call callEntry(Slots &s, Call original)
{
    const quintptr key = reinterpret_cast<quintptr>(original);
    if (s.entries.contains(key))
        return original;
    auto it = s.calls.constFind(key);
    if (it == s.calls.cend()) {
        if (s.calls.size() >= kCallSlots) {
            s.full = true;
            return original;
        }
        const int slot = s.calls.size();
        g_calls[slot] = original;
        it = s.calls.insert(key, slot);
        s.entries.insert(reinterpret_cast<quintptr>(kCallEntries[slot]), true);
    }
    return kCallEntries[*it];
}

Construct constructEntry(Slots &s, Construct original)
{
    const quintptr key = reinterpret_cast<quintptr>(original);
    if (s.entries.contains(key))
        return original;
    auto it = s.constructs.constFind(key);
    if (it == s.constructs.cend()) {
        if (s.constructs.size() >= kConstructSlots) {
            s.full = true;
            return original;
        }
        const int slot = s.constructs.size();
        g_constructs[slot] = original;
        it = s.constructs.insert(key, slot);
        s.entries.insert(reinterpret_cast<quintptr>(kConstructEntries[slot]), true);
    }
    return kConstructEntries[*it];
}

// The functions the globals reach, with a bound function and a bound constructor to learn
// bind's results from. Own properties are read through their descriptors, so no getter runs.
const char kReachable[] = R"JS(
(function (global) {
    'use strict';
    var ownKeys = Reflect.ownKeys;
    var describe = Object.getOwnPropertyDescriptor;
    var prototypeOf = Object.getPrototypeOf;
    var iterator = Symbol.iterator;
    function* generator() {}
    // Objects whose prototypes no global names: the iterators', the generators', the thrower
    // of strict arguments.
    var roots = [global, generator, generator(), [][iterator](), ''[iterator](), new Map()[iterator](), new Set()[iterator](),
                 (function () { return arguments; })()];
    if (typeof Int8Array === 'function')
        roots.push(new Int8Array(0)[iterator]());
    var seen = new Set();
    var functions = [];
    while (roots.length > 0) {
        var o = roots.pop();
        if ((typeof o !== 'object' || o === null) && typeof o !== 'function')
            continue;
        if (seen.has(o))
            continue;
        seen.add(o);
        if (typeof o === 'function')
            functions.push(o);
        roots.push(prototypeOf(o));
        var keys = ownKeys(o);
        for (var i = 0; i < keys.length; ++i) {
            var d = describe(o, keys[i]);
            if (d !== undefined)
                roots.push(d.value, d.get, d.set);
        }
    }
    return { functions: functions, bind: Function.prototype.bind, bound: (function () {}).bind() };
})
)JS";

QV4::Heap::FunctionObject *heapFunction(QV4::Scope &scope, const QJSValue &value)
{
    QV4::Value *v = QJSValuePrivate::getValue(&value);
    if (v == nullptr || QV4::PersistentValueStorage::getEngine(v) != scope.engine)
        return nullptr;
    const QV4::FunctionObject *f = v->as<QV4::FunctionObject>();
    return f == nullptr ? nullptr : f->d();
}

} // namespace

std::size_t ScriptNativeGuard::margin()
{
    char *here = stackPointer();
    char *low = nullptr;
    std::size_t size = 0;
    if (!threadStack(&low, &size) || here < low || std::size_t(here - low) > size)
        size = kUnknownStack;
    return qMin(kMargin, size / 4);
}

std::size_t ScriptNativeGuard::stackLeft()
{
    char *limit = t_stackLimit != nullptr ? t_stackLimit : stackLimitOfThisThread();
    char *here = stackPointer();
    return here > limit ? std::size_t(here - limit) : 0;
}

bool ScriptNativeGuard::install(QJSEngine *engine)
{
    QV4::ExecutionEngine *v4 = engine->handle();
    if (v4 == nullptr)
        return false;
    const QJSValue found = engine->evaluate(QString::fromUtf8(kReachable)).call({engine->globalObject()});
    const QJSValue functions = found.property(QStringLiteral("functions"));
    const int count = functions.property(QStringLiteral("length")).toInt();
    QV4::Scope scope(v4);
    QV4::Heap::FunctionObject *bind = heapFunction(scope, found.property(QStringLiteral("bind")));
    QV4::Heap::FunctionObject *bound = heapFunction(scope, found.property(QStringLiteral("bound")));
    // The built-ins this code knows: bind, a bound function that is a constructor, and natives
    // that are no script functions.
    if (found.isError() || count <= 0 || bind == nullptr || bind->function != nullptr || bind->jsCall == nullptr
        || bound == nullptr || bound->jsCall == nullptr || bound->jsConstruct == nullptr)
        return false;

    Slots &s = entrySlots();
    const std::lock_guard<std::mutex> lock(s.mutex);
    if (g_bind.load() == nullptr) {
        g_bind.store(bind->jsCall);
        g_boundCall.store(bound->jsCall);
        g_boundConstruct.store(bound->jsConstruct);
        g_boundCallEntry.store(callEntry(s, bound->jsCall));
        g_boundConstructEntry.store(constructEntry(s, bound->jsConstruct));
    } else if (bind->jsCall != g_bind.load() || bound->jsCall != g_boundCall.load() || bound->jsConstruct != g_boundConstruct.load()) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        QV4::Heap::FunctionObject *f = heapFunction(scope, functions.property(quint32(i)));
        // Script functions are checked by the engine when they run.
        if (f == nullptr || f->function != nullptr)
            continue;
        if (f == bind) {
            f->jsCall = checkedBind;
            continue;
        }
        if (f->jsCall != nullptr)
            f->jsCall = callEntry(s, f->jsCall);
        if (f->jsConstruct != nullptr)
            f->jsConstruct = constructEntry(s, f->jsConstruct);
    }
    if (s.full) {
        static std::once_flag warned;
        std::call_once(warned, [] { qWarning("ScriptNativeGuard: more built-ins than checked entries; some are unchecked"); });
    }
    return true;
}
