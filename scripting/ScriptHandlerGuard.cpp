#include "scripting/ScriptHandlerGuard.h"

#include "scripting/ScriptBuiltinGuard.h"
#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptNativeGuard.h"

#include <private/qqmljsast_p.h>
#include <private/qqmljsastvisitor_p.h>
#include <private/qqmljsengine_p.h>
#include <private/qqmljslexer_p.h>
#include <private/qqmljsparser_p.h>
#include <private/qv4engine_p.h>
#include <private/qv4functionobject_p.h>
#include <private/qv4scopedvalue_p.h>

#include <QCoreApplication>
#include <QJSEngine>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <atomic>

namespace {

using namespace QQmlJS;

// A text to insert before the character at a position of the parsed text, in place of the
// characters it skips there.
struct Insertion
{
    int at;
    int order; // keeps "(" before ")" at one position (an eval without arguments)
    QString text;
    int skip = 0;
};

// Finds where the guard inserts, in the parser of the engine itself, so that strings,
// comments, regular expressions and templates are told apart exactly as when the script runs.
class GuardPoints : public AST::Visitor
{
public:
    explicit GuardPoints(bool strict) : m_strict(strict) {}

    QVector<Insertion> insertions;
    bool tooDeep = false;
    // How deep the engine's compiler would recurse (the nesting of the tree, and the parts of
    // the templates around it, which it compiles one inside the other).
    int deepest = 0;
    // Elements, arguments, declarations, properties and template parts: each takes a slot of
    // the frame of the function it is in.
    qint64 frameSlots = 0;

    bool preVisit(AST::Node *) override
    {
        deepest = qMax(deepest, int(recursionDepth()) + m_templateParts);
        return true;
    }
    // The walk visits each entry of these lists, and the head of the others.
    bool visit(AST::PatternElementList *node) override
    {
        ++frameSlots;
        for (AST::Elision *elision = node->elision; elision; elision = elision->next)
            ++frameSlots;
        return true;
    }
    bool visit(AST::PatternPropertyList *) override
    {
        ++frameSlots;
        return true;
    }
    bool visit(AST::VariableDeclarationList *node) override
    {
        for (AST::VariableDeclarationList *it = node; it; it = it->next)
            ++frameSlots;
        return true;
    }
    // The values a spread hands to a call go on the engine's stack one by one, unchecked: the
    // spread goes through a guard that bounds them.
    bool visit(AST::ArgumentList *node) override
    {
        for (AST::ArgumentList *it = node; it; it = it->next) {
            ++frameSlots;
            if (it->isSpreadElement && it->expression)
                wrap(it->expression, ScriptHandlerGuard::spreadName());
        }
        return true;
    }

    // In strict code the engine reuses the frame for a call in tail position, and a tail call
    // of a function through a local or captured name then loops without ever checking the
    // interruption; the call is made the argument of another, so that it is no tail call.
    bool visit(AST::ReturnStatement *node) override
    {
        if (m_strict && node->expression)
            tail(node->expression);
        return true;
    }

    bool visit(AST::Catch *node) override
    {
        if (node->statement)
            handler(node->statement->lbraceToken);
        return true;
    }
    bool visit(AST::Finally *node) override
    {
        if (node->statement)
            handler(node->statement->lbraceToken);
        return true;
    }
    // A call of the name eval, parenthesised or not, is a direct eval: its argument goes
    // through the guard and the callee stays, so the eval keeps its local scope (and, in strict
    // code, its strictness, which the guard is told of). The engine calls the name at the end
    // of a comma expression, as in (0, eval)(text), the same way, past eval's own entry.
    bool visit(AST::CallExpression *node) override
    {
        AST::ExpressionNode *base = node->base;
        for (;;) {
            if (auto *nested = AST::cast<AST::NestedExpression *>(base))
                base = nested->expression;
            else if (auto *comma = AST::cast<AST::Expression *>(base))
                base = comma->right;
            else
                break;
        }
        auto *name = AST::cast<AST::IdentifierExpression *>(base);
        if (name && name->name == QLatin1String("eval")) {
            const int order = insertions.size();
            const QString guard = m_strict ? ScriptHandlerGuard::strictEvalGuardName() : ScriptHandlerGuard::evalGuardName();
            insertions.append({int(node->lparenToken.offset) + 1, order, QStringLiteral("''.") + guard + QLatin1Char('(')});
            insertions.append({int(node->rparenToken.offset), order + 1, QStringLiteral(")")});
        }
        return true;
    }
    // The engine compiles the regular expression literals of a script before it runs it. One
    // nested deeper than it can compile, or with more capturing groups than a match may keep,
    // is replaced by a call that throws as RegExp does for such a pattern.
    bool visit(AST::RegExpLiteral *node) override
    {
        const int depth = ScriptDepthGuard::patternDepth(node->pattern);
        const int groups = ScriptDepthGuard::patternGroups(node->pattern);
        if (depth > ScriptDepthGuard::MaxPatternDepth || groups > ScriptDepthGuard::MaxCapturingGroups) {
            insertions.append({int(node->literalToken.offset), insertions.size(),
                               QStringLiteral("''.%1(%2, %3)").arg(ScriptDepthGuard::deepPatternName()).arg(depth).arg(groups),
                               int(node->literalToken.length)});
        }
        return true;
    }
    // The parser's own walk does not enter the expressions of a template.
    bool visit(AST::TemplateLiteral *node) override
    {
        int parts = 0;
        for (AST::TemplateLiteral *part = node; part; part = part->next)
            ++parts;
        frameSlots += parts;
        m_templateParts += parts;
        deepest = qMax(deepest, int(recursionDepth()) + m_templateParts);
        for (AST::TemplateLiteral *part = node; part; part = part->next)
            if (part->expression)
                part->expression->accept(this);
        m_templateParts -= parts;
        return false;
    }
    // The engine crashes when it closes an iterator early (a break out of for-of, destructuring
    // that takes fewer values than there are) whose return is there but no function. The
    // iterables of for-of, array destructuring and yield* are handed to a guard whose iterator
    // forwards to the original and gives the engine only a function or nothing as its return.
    bool visit(AST::ForEachStatement *node) override
    {
        if (node->type == AST::ForEachType::Of && node->expression)
            iterable(node->expression->firstSourceLocation().offset, node->rparenToken.offset);
        if (auto *pattern = AST::cast<AST::ArrayPattern *>(node->lhs))
            keyed(pattern);
        return true;
    }
    // A declaration's array pattern takes its initializer, which is handed to the guard. Any
    // other array pattern (a parameter, with or without a default, one nested in another, the
    // head of a for-of, a catch) takes a value that comes from elsewhere: it becomes the
    // property of an object pattern whose key's getter, on Object.prototype, hands the value
    // to the guard. So does an empty declaration, which the engine does not close. A rest
    // element's value is an array of the engine's.
    bool visit(AST::PatternElement *node) override
    {
        auto *pattern = AST::cast<AST::ArrayPattern *>(node->bindingTarget);
        if (!pattern || node->type == AST::PatternElement::RestElement)
            return true;
        if (node->initializer && node->isVariableDeclaration() && !node->isForDeclaration && pattern->elements)
            iterable(node->initializer);
        else
            keyed(pattern);
        return true;
    }
    bool visit(AST::PatternProperty *node) override
    {
        return visit(static_cast<AST::PatternElement *>(node));
    }
    bool visit(AST::BinaryExpression *node) override
    {
        // The assignment gives its right side, not the guard.
        if (node->op == QSOperator::Assign && AST::cast<AST::ArrayPattern *>(node->left)) {
            const SourceLocation last = node->right->lastSourceLocation();
            const int order = insertions.size();
            insertions.append({int(node->left->firstSourceLocation().offset), order,
                               QStringLiteral("''.") + ScriptHandlerGuard::iteratedName() + QLatin1Char('(')});
            insertions.append({int(last.offset + last.length), order + 1, QStringLiteral(")")});
            iterable(node->right);
        }
        return true;
    }
    bool visit(AST::YieldExpression *node) override
    {
        if (node->isYieldStar && node->expression)
            iterable(node->expression);
        return true;
    }
    void throwRecursionDepthError() override { tooDeep = true; }

private:
    void iterable(AST::ExpressionNode *expression)
    {
        wrap(expression, ScriptHandlerGuard::iterableName());
    }
    // The expression made the argument of a guard.
    void wrap(AST::ExpressionNode *expression, const QString &guard)
    {
        const SourceLocation last = expression->lastSourceLocation();
        const int order = insertions.size();
        insertions.append({int(expression->firstSourceLocation().offset), order, QStringLiteral("''.") + guard + QLatin1Char('(')});
        insertions.append({int(last.offset + last.length), order + 1, QStringLiteral(")")});
    }
    // An empty pattern has a key of its own, whose getter closes the iterator: the engine does
    // not close it for an empty pattern in another.
    void keyed(AST::ArrayPattern *pattern)
    {
        const int order = insertions.size();
        const QString key = pattern->elements ? ScriptHandlerGuard::iterationKeyName() : ScriptHandlerGuard::emptyIterationKeyName();
        insertions.append({int(pattern->lbracketToken.offset), order, QStringLiteral("{[''.") + key + QStringLiteral("]:")});
        insertions.append({int(pattern->rbracketToken.offset + pattern->rbracketToken.length), order + 1, QStringLiteral("}")});
    }
    void iterable(quint32 from, quint32 to)
    {
        const int order = insertions.size();
        insertions.append({int(from), order, QStringLiteral("''.") + ScriptHandlerGuard::iterableName() + QLatin1Char('(')});
        insertions.append({int(to), order + 1, QStringLiteral(")")});
    }

    void tail(AST::ExpressionNode *expression)
    {
        while (auto *nested = AST::cast<AST::NestedExpression *>(expression))
            expression = nested->expression;
        if (auto *call = AST::cast<AST::CallExpression *>(expression)) {
            const SourceLocation first = call->firstSourceLocation();
            const SourceLocation last = call->lastSourceLocation();
            const int order = insertions.size();
            insertions.append({int(first.offset), order, QStringLiteral("''.") + ScriptHandlerGuard::valueName() + QLatin1Char('(')});
            insertions.append({int(last.offset + last.length), order + 1, QStringLiteral(")")});
        } else if (auto *comma = AST::cast<AST::Expression *>(expression)) {
            tail(comma->right);
        } else if (auto *conditional = AST::cast<AST::ConditionalExpression *>(expression)) {
            tail(conditional->ok);
            tail(conditional->ko);
        } else if (auto *binary = AST::cast<AST::BinaryExpression *>(expression)) {
            if (binary->op == QSOperator::And || binary->op == QSOperator::Or || binary->op == QSOperator::Coalesce)
                tail(binary->right);
        }
    }

    void handler(const SourceLocation &lbrace)
    {
        insertions.append({int(lbrace.offset) + 1, insertions.size(), ScriptHandlerGuard::checkCall()});
    }

    bool m_strict;
    int m_templateParts = 0;
};

// Code that may be strict: a directive, or a class, whose code always is.
bool mayBeStrict(const QString &text)
{
    return text.contains(QLatin1String("use strict")) || text.contains(QLatin1String("class"));
}

bool mayNeedGuard(const QString &text, bool strict = false)
{
    // A text longer than the nesting bound may nest past it; strict code may make tail calls.
    return text.size() > ScriptHandlerGuard::MaxNesting || text.contains(QLatin1String("..."))
        || (strict && (text.contains(QLatin1String("return")) || text.contains(QLatin1String("=>"))))
        || text.contains(QLatin1String("catch")) || text.contains(QLatin1String("finally"))
        || text.contains(QLatin1String("eval")) || mayBeStrict(text)
        || text.count(QLatin1Char('(')) > ScriptDepthGuard::MaxPatternDepth
        || text.contains(QLatin1String("of")) || text.contains(QLatin1String("yield"))
        || text.contains(QLatin1Char('['));
}

// Why the engine could not compile a text safely: its compiler recurses on the native stack as
// deep as the text nests, and a frame holds a slot for each element, argument and declaration.
QString refusal(const GuardPoints &points, int maxElements)
{
    if (points.tooDeep || points.deepest > ScriptHandlerGuard::MaxNesting) {
        return QCoreApplication::translate("ScriptHandlerGuard", "The program nests %1 deep, more than the engine can compile (%2).")
            .arg(points.tooDeep ? QStringLiteral("over %1").arg(points.deepest) : QString::number(points.deepest))
            .arg(int(ScriptHandlerGuard::MaxNesting));
    }
    if (points.frameSlots > maxElements) {
        return QCoreApplication::translate("ScriptHandlerGuard",
                                           "The program has %1 elements, arguments and declarations, more than the engine can "
                                           "compile (%2).")
            .arg(points.frameSlots)
            .arg(maxElements);
    }
    return QString();
}

// Where to insert into the parsed text, in order; false when it does not parse as a program
// or, for a constructor's text, as one function expression. A text the engine cannot compile
// safely parses, with the reason in refused.
bool guardPoints(const QString &parsed, bool function, QVector<Insertion> *insertions, QString *refused, int maxElements,
                 bool strict = false)
{
    Engine engine;
    engine.setCode(parsed);
    Lexer lexer(&engine);
    lexer.setCode(parsed, 1, false);
    Parser parser(&engine);
    if (!(function ? parser.parseExpression() : parser.parseProgram()) || !parser.rootNode())
        return false;
    if (function && !AST::cast<AST::FunctionExpression *>(parser.rootNode()))
        return false;
    GuardPoints points(strict || mayBeStrict(parsed));
    parser.rootNode()->accept(&points);
    *refused = refusal(points, maxElements);
    if (!refused->isEmpty())
        return true;
    std::sort(points.insertions.begin(), points.insertions.end(), [](const Insertion &a, const Insertion &b) {
        return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    *insertions = points.insertions;
    return true;
}

// The part [from, to) of the parsed text with the insertions that fall inside it.
QString applied(const QString &parsed, const QVector<Insertion> &insertions, int from, int to)
{
    QString text;
    int copied = from;
    for (const Insertion &insertion : insertions) {
        if (insertion.at < from || insertion.at > to)
            continue;
        text += parsed.midRef(copied, insertion.at - copied);
        text += insertion.text;
        copied = insertion.at + insertion.skip;
    }
    text += parsed.midRef(copied, to - copied);
    return text;
}

// What the scripts call: the guard of eval and of the Function constructors.
class Guards : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    Q_INVOKABLE QString program(const QString &source, bool strict) const
    {
        return ScriptHandlerGuard::program(source, strict, maxElements());
    }
    // The parameters and body, and why they were refused (empty when they were not).
    Q_INVOKABLE QStringList function(const QString &parameters, const QString &body, bool generator) const
    {
        QStringList texts{parameters, body, QString()};
        ScriptHandlerGuard::function(parameters, body, generator, &texts[0], &texts[1], &texts[2], maxElements());
        return texts;
    }

private:
    // The bound of the engine the guards belong to.
    int maxElements() const { return ScriptEngine::maxElements(qobject_cast<const QJSEngine *>(parent())); }
};

// The originals are kept in the closure alone, and every way to them that a script has (the
// global, Function.prototype.constructor, the prototype of the generator functions'
// constructor) leads to a guard instead. Arguments are turned into text once, in order, as the
// constructor would; the original then makes the function, with new.target kept for subclasses.
const char kInstall[] = R"JS(
(function (h, guards, checkName, evalName, strictEvalName, valueName, iterableName, iteratedName, iterationKeyName,
          emptyIterationKeyName, spreadName, refusalName, max) {
    'use strict';
    var NativeSyntaxError = SyntaxError;
    var NativeRangeError = RangeError;
    h.defineProperty(String.prototype, refusalName, {
        value: function (reason) { throw new NativeSyntaxError(reason); }
    });
    var global = this;
    var defineProperty = h.defineProperty;
    var getPrototypeOf = h.getPrototypeOf;
    var setPrototypeOf = h.setPrototypeOf;
    var construct = h.construct;
    var toText = h.toText;

    defineProperty(String.prototype, checkName, { value: function () {} });
    defineProperty(String.prototype, valueName, { value: function (value) { return value; } });
    defineProperty(String.prototype, evalName, {
        value: function (text) { return typeof text === 'string' ? guards.program(text, false) : text; }
    });
    defineProperty(String.prototype, strictEvalName, {
        value: function (text) { return typeof text === 'string' ? guards.program(text, true) : text; }
    });

    var apply = h.apply;
    var create = h.create;
    var isObject = h.isObject;
    var get = Reflect.get;
    var NativeTypeError = TypeError;
    var iteratorSymbol = Symbol.iterator;
    // The guard of a method, read when the engine asks for it, as the language reads it:
    // nothing for undefined or null, a TypeError for what is no function.
    function guarded(original, iterator, name) {
        if (original === undefined || original === null)
            return undefined;
        if (typeof original !== 'function')
            throw new NativeTypeError('The iterator\'s ' + name + ' is not a function');
        return function () { return apply(original, iterator, arguments); };
    }
    function method(iterator, name) {
        return function () { return guarded(iterator[name], iterator, name); };
    }
    // The built-in iterator of arrays keeps its own next, which the engine runs without a call
    // into script code; only its return goes through the guard. It is sealed, so that a script
    // handed it (by a getter of next on a prototype) cannot give it a return of its own.
    var arrayValues = Array.prototype[iteratorSymbol];
    var arrayIteratorPrototype = h.getPrototypeOf(apply(arrayValues, [], []));
    var guardedArrayIteratorPrototype = Object.freeze(create(null, {
        next: { get: function () { return get(arrayIteratorPrototype, 'next', this); } },
        'return': { get: function () { return guarded(get(arrayIteratorPrototype, 'return', this), this, 'return'); } },
        'throw': { get: function () { return guarded(get(arrayIteratorPrototype, 'throw', this), this, 'throw'); } }
    }));
    var preventExtensions = Object.preventExtensions;
    var originalKey = Symbol('original');
    // The iterator is made at once, as the statement would; its next is read once. A caller
    // that has read the value's iterator method already hands it over.
    defineProperty(String.prototype, iterableName, {
        value: function (value, iteratorMethod) {
            var start = arguments.length > 1 ? iteratorMethod : value[iteratorSymbol];
            var iterable = create(null);
            defineProperty(iterable, originalKey, { value: value });
            if (start === arrayValues) {
                var plain = apply(arrayValues, value, []);
                setPrototypeOf(plain, guardedArrayIteratorPrototype);
                preventExtensions(plain);
                defineProperty(iterable, iteratorSymbol, { value: function () { return plain; } });
                return iterable;
            }
            if (typeof start !== 'function')
                throw new NativeTypeError('The value is not iterable');
            var iterator = apply(start, value, []);
            if (!isObject(iterator))
                throw new NativeTypeError('The iterator is not an object');
            var next = iterator.next;
            defineProperty(iterable, iteratorSymbol, { value: function () { return iterable; } });
            defineProperty(iterable, 'next', { value: function () { return apply(next, iterator, arguments); } });
            defineProperty(iterable, 'return', { get: method(iterator, 'return') });
            defineProperty(iterable, 'throw', { get: method(iterator, 'throw') });
            return iterable;
        }
    });

    // A spread: an array of the engine's with its own iterator goes on as it is, within the
    // bound; anything else (a proxy too, whose length may change as it is read) is iterated here,
    // up to the bound, and its values handed on through an iterator of the engine's whose next no
    // script can change.
    var isArray = h.isArray;
    var trunc = Math.trunc;
    var nativeArrayNext = arrayIteratorPrototype.next;
    var fixedArrayIteratorPrototype = Object.freeze(create(null, { next: { value: nativeArrayNext } }));
    function refuseSpread(size) {
        throw new NativeRangeError('A spread: ' + size + ' is more than one call may take (' + max + ').');
    }
    defineProperty(String.prototype, spreadName, {
        value: function (value) {
            if (isArray(value) && !h.isProxy(value) && value[iteratorSymbol] === arrayValues
                && arrayIteratorPrototype.next === nativeArrayNext) {
                var n = +value.length;
                if (n > max)
                    refuseSpread(trunc(n));
                return value;
            }
            var list = [];
            var count = 0;
            h.forEachOf(value, 'A spread', function (element) {
                if (count >= max)
                    refuseSpread(count + 1);
                defineProperty(list, count++, { value: element, writable: true, enumerable: true, configurable: true });
            });
            var iterator = apply(arrayValues, list, []);
            setPrototypeOf(iterator, fixedArrayIteratorPrototype);
            var spread = create(null);
            defineProperty(spread, iteratorSymbol, { value: function () { return iterator; } });
            return spread;
        }
    });

    defineProperty(String.prototype, iteratedName, {
        value: function (iterable) { return isObject(iterable) ? iterable[originalKey] : iterable; }
    });

    // The key of the object pattern that an array pattern is put in: its getter hands the
    // value destructured to the guard. Values whose prototypes do not lead to Object.prototype
    // have no such getter. The key of an empty pattern closes the iterator at once, as the
    // language does.
    var guardIterable = String.prototype[iterableName];
    defineProperty(String.prototype, iterationKeyName, { value: h.hidden.iteration });
    defineProperty(Object.prototype, h.hidden.iteration, { get: function () { return guardIterable(this); } });
    var done = Object.freeze(create(null, { done: { value: true, enumerable: true } }));
    var exhausted = Object.freeze(create(null, { next: { value: function () { return done; } } }));
    var empty = Object.freeze(create(null, { [iteratorSymbol]: { value: function () { return exhausted; } } }));
    defineProperty(String.prototype, emptyIterationKeyName, { value: h.hidden.emptyIteration });
    defineProperty(Object.prototype, h.hidden.emptyIteration, {
        get: function () {
            var iterator = guardIterable(this)[iteratorSymbol]();
            var close = iterator['return'];
            if (close !== undefined && !isObject(apply(close, iterator, [])))
                throw new NativeTypeError('The iterator\'s return gave no object');
            return empty;
        }
    });

    function guard(original, generator) {
        var wrapper = function (body) {
            var n = arguments.length;
            var parameters = '';
            for (var i = 0; i + 1 < n; ++i)
                parameters += (i > 0 ? ',' : '') + toText(arguments[i]);
            var texts = guards.function(parameters, n > 0 ? toText(arguments[n - 1]) : '', generator);
            if (texts[2] !== '')
                throw new NativeSyntaxError(texts[2]);
            return construct(original, [texts[0], texts[1]], new.target === undefined ? original : new.target);
        };
        defineProperty(wrapper, 'name', { value: original.name });
        defineProperty(wrapper, 'prototype', { value: original.prototype, writable: false });
        defineProperty(original.prototype, 'constructor', { value: wrapper });
        return wrapper;
    }

    var guardedFunction = guard(Function, false);
    defineProperty(global, 'Function', { value: guardedFunction });
    var generatorFunction = getPrototypeOf(function* () {}).constructor;
    setPrototypeOf(guard(generatorFunction, true), guardedFunction);
})
)JS";

// The engine calls eval's own entry for every call but a direct one: the text of such an
// indirect eval (through another name, a property, call or apply) passes through the guard
// there. The entry it had before, the same for every engine, does the rest.
std::atomic<QV4::VTable::Call> g_evalCall{nullptr};

QV4::ReturnedValue guardedEval(const QV4::FunctionObject *f, const QV4::Value *thisObject, const QV4::Value *argv, int argc)
{
    const QV4::VTable::Call eval = g_evalCall.load(std::memory_order_relaxed);
    if (argc < 1 || !argv[0].isString())
        return eval(f, thisObject, argv, argc);
    QV4::ExecutionEngine *engine = f->engine();
    // The guard parses the text on this stack.
    if (ScriptNativeGuard::stackLeft() == 0)
        return engine->throwRangeError(QStringLiteral("Maximum call stack size exceeded."));
    const QString text = argv[0].stringValue()->toQString();
    const QString guarded = ScriptHandlerGuard::program(text, false, ScriptEngine::maxElements(engine->jsEngine()));
    if (guarded.isSharedWith(text))
        return eval(f, thisObject, argv, argc);
    QV4::Scope scope(engine);
    QV4::Value *code = scope.alloc(1);
    *code = engine->newString(guarded);
    return eval(f, thisObject, code, 1);
}

// Puts the guarded entry in place of eval's; false when eval's entry is not the one an engine
// had before.
bool guardIndirectEval(QJSEngine *engine)
{
    QV4::ExecutionEngine *v4 = engine->handle();
    const QV4::FunctionObject *eval =
        v4 == nullptr ? nullptr : v4->jsObjects[QV4::ExecutionEngine::Eval_Function].as<QV4::FunctionObject>();
    if (eval == nullptr || eval->d()->jsCall == nullptr)
        return false;
    QV4::Heap::FunctionObject *d = eval->d();
    if (d->jsCall == guardedEval)
        return true;
    QV4::VTable::Call expected = nullptr;
    if (!g_evalCall.compare_exchange_strong(expected, d->jsCall) && expected != d->jsCall)
        return false;
    d->jsCall = guardedEval;
    return true;
}

} // namespace

QString ScriptHandlerGuard::checkName()
{
    return QStringLiteral("__vantorelCheck");
}

QString ScriptHandlerGuard::checkCall()
{
    return QStringLiteral("''.") + checkName() + QStringLiteral("();");
}

QString ScriptHandlerGuard::valueName()
{
    return QStringLiteral("__vantorelValue");
}

QString ScriptHandlerGuard::iterableName()
{
    return QStringLiteral("__vantorelIterable");
}

QString ScriptHandlerGuard::iteratedName()
{
    return QStringLiteral("__vantorelIterated");
}

QString ScriptHandlerGuard::iterationKeyName()
{
    return QStringLiteral("__vantorelIterationKey");
}

QString ScriptHandlerGuard::emptyIterationKeyName()
{
    return QStringLiteral("__vantorelEmptyIterationKey");
}

QString ScriptHandlerGuard::spreadName()
{
    return QStringLiteral("__vantorelSpread");
}

QString ScriptHandlerGuard::refusalName()
{
    return QStringLiteral("__vantorelRefuse");
}

QString ScriptHandlerGuard::evalGuardName()
{
    return QStringLiteral("__vantorelEval");
}

QString ScriptHandlerGuard::strictEvalGuardName()
{
    return QStringLiteral("__vantorelStrictEval");
}

void ScriptHandlerGuard::install(QJSEngine *engine, const QJSValue &prelude)
{
    QJSValue install = engine->evaluate(QString::fromUtf8(kInstall));
    install.callWithInstance(engine->globalObject(),
                             {prelude, engine->newQObject(new Guards(engine)), checkName(), evalGuardName(),
                              strictEvalGuardName(), valueName(), iterableName(), iteratedName(), iterationKeyName(),
                              emptyIterationKeyName(), spreadName(), refusalName(),
                              QJSValue(ScriptEngine::maxElements(engine))});
    if (!guardIndirectEval(engine))
        qWarning("ScriptHandlerGuard: the engine's eval is not the one expected; its indirect calls are unguarded");
}

QString ScriptHandlerGuard::program(const QString &source, bool strict, int maxElements)
{
    if (!mayNeedGuard(source, strict))
        return source;
    QVector<Insertion> insertions;
    QString refused;
    if (!guardPoints(source, false, &insertions, &refused, maxElements, strict))
        return source;
    if (!refused.isEmpty())
        return refusingProgram(refused);
    if (insertions.isEmpty())
        return source;
    return applied(source, insertions, 0, source.size());
}

QString ScriptHandlerGuard::refusingProgram(const QString &reason)
{
    QString text = reason;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return QStringLiteral("''.%1('%2');").arg(refusalName(), text);
}

QString ScriptHandlerGuard::functionBody(const QString &body, int maxElements)
{
    QString parameters, guarded, refused;
    function(QString(), body, false, &parameters, &guarded, &refused, maxElements);
    return refused.isEmpty() ? guarded : refusingProgram(refused);
}

bool ScriptHandlerGuard::function(const QString &parameters, const QString &body, bool generator,
                                  QString *guardedParameters, QString *guardedBody, QString *refused, int maxElements)
{
    *guardedParameters = parameters;
    *guardedBody = body;
    QString reason;
    if (!refused)
        refused = &reason;
    refused->clear();
    if (!mayNeedGuard(parameters) && !mayNeedGuard(body))
        return true;
    // The text the engine's constructor parses, as one function expression: a body or a
    // parameter list that closes it early does not parse.
    const QString head = generator ? QStringLiteral("function* anonymous(") : QStringLiteral("function anonymous(");
    const QString middle = QStringLiteral("\n){");
    const QString text = head + parameters + middle + body + QStringLiteral("\n}");
    QVector<Insertion> insertions;
    if (!guardPoints(text, true, &insertions, refused, maxElements))
        return false;
    if (!refused->isEmpty())
        return false;
    const int parametersFrom = head.size();
    const int bodyFrom = parametersFrom + parameters.size() + middle.size();
    *guardedParameters = applied(text, insertions, parametersFrom, parametersFrom + parameters.size());
    *guardedBody = applied(text, insertions, bodyFrom, bodyFrom + body.size());
    return true;
}

#include "ScriptHandlerGuard.moc"
