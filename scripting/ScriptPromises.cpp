/*
 * Supplies a Promise written in JavaScript, held here as text, and the calls that install it and
 * work its queue. A then() on a pending promise stores its reaction in that promise, and settling
 * moves the stored reactions to the queue; on a settled promise it queues at once. No reaction
 * runs before drain(), and the jobs it runs may settle more promises and so feed the same queue.
 * The slots, head and tail live in one closure per install, reached from C++ through the object
 * install() returns. After a drain that was cut short, clear() must come before the next one.
 */
#include "scripting/ScriptPromises.h"

#include <QJSEngine>

namespace {

// The promises keep their state under a key the guards hide, read-only, and use only what they
// took at install: what a script later puts on Array.prototype, Object.prototype or Reflect does
// not take part. The queue is an object without a prototype.
// Jobs run in the order they were queued; an exception that a job lets through is dropped, as
// the engine did.
const char kPromises[] = R"JS(
(function (h, global) {
    'use strict';
    // The constructors as they were at install, whatever a script puts in their places later.
    var String = h.String, Object = h.Object, Symbol = h.Symbol, TypeError = h.TypeError, RangeError = h.RangeError;
    var apply = h.apply;
    var construct = h.construct;
    var defineProperty = h.defineProperty;
    var create = h.create;
    var getOwnPropertyDescriptor = h.descriptor;
    var isObject = h.isObject;
    var forEachOf = h.forEachOf;
    var stateKey = h.hidden.promise;
    var PENDING = 0, FULFILLED = 1, REJECTED = 2;
    var jobs = create(null);
    var head = 0, tail = 0;

    // The functions a promise hands out are arrow functions, which like the built-in ones are no
    // constructors and have no prototype; passed through here they get no name either.
    function unnamed(f) {
        return f;
    }
    function enqueue(run, a, b, c) {
        jobs[tail++] = { run: run, a: a, b: b, c: c };
    }
    function stateOf(promise) {
        if (!isObject(promise))
            return undefined;
        var own = getOwnPropertyDescriptor(promise, stateKey);
        return own === undefined ? undefined : own.value;
    }
    function newState(promise) {
        var state = { kind: PENDING, value: undefined, reactions: create(null), count: 0 };
        defineProperty(promise, stateKey, { value: state });
        return state;
    }

    function settle(state, kind, value) {
        var reactions = state.reactions;
        var count = state.count;
        state.kind = kind;
        state.value = value;
        state.reactions = undefined;
        state.count = 0;
        for (var i = 0; i < count; ++i)
            enqueue(reactionJob, reactions[i], kind, value);
    }
    function resolveWith(promise, state, resolution) {
        if (resolution === promise)
            return settle(state, REJECTED, new TypeError('A promise cannot be resolved with itself.'));
        if (!isObject(resolution))
            return settle(state, FULFILLED, resolution);
        var then;
        try {
            then = resolution.then;
        } catch (e) {
            return settle(state, REJECTED, e);
        }
        if (typeof then !== 'function')
            return settle(state, FULFILLED, resolution);
        enqueue(thenableJob, promise, state, { thenable: resolution, then: then });
    }
    function resolvingFunctions(promise, state) {
        var done = false;
        return {
            resolve: unnamed((resolution) => {
                if (done)
                    return;
                done = true;
                resolveWith(promise, state, resolution);
            }),
            reject: unnamed((reason) => {
                if (done)
                    return;
                done = true;
                settle(state, REJECTED, reason);
            })
        };
    }
    function thenableJob(promise, state, job) {
        var fns = resolvingFunctions(promise, state);
        try {
            apply(job.then, job.thenable, [fns.resolve, fns.reject]);
        } catch (e) {
            fns.reject(e);
        }
    }
    function reactionJob(reaction, kind, argument) {
        var handler = kind === FULFILLED ? reaction.onFulfilled : reaction.onRejected;
        var fulfilled = kind === FULFILLED;
        var result = argument;
        if (handler !== undefined) {
            try {
                result = handler(argument);
                fulfilled = true;
            } catch (e) {
                result = e;
                fulfilled = false;
            }
        }
        var capability = reaction.capability;
        apply(fulfilled ? capability.resolve : capability.reject, undefined, [result]);
    }

    // The constructor of a derived class makes its object only when told to, so the executor is
    // checked before the prototype of new.target is read, as in the built-in. Its prototypes are
    // then those of the built-in. Called without new it throws a TypeError.
    class Promise extends Object {
        constructor(executor) {
            if (typeof executor !== 'function')
                throw new TypeError('The executor of a Promise must be a function.');
            var proto = new.target.prototype;
            var promise = create(isObject(proto) ? proto : prototype);
            var fns = resolvingFunctions(promise, newState(promise));
            try {
                executor(fns.resolve, fns.reject);
            } catch (e) {
                fns.reject(e);
            }
            return promise;
        }
    }
    h.setPrototypeOf(Promise, Function.prototype);
    var prototype = Promise.prototype;

    function newCapability(C) {
        if (C === Promise) {
            var promise = create(prototype);
            var fns = resolvingFunctions(promise, newState(promise));
            return { promise: promise, resolve: fns.resolve, reject: fns.reject };
        }
        var capability = { promise: undefined, resolve: undefined, reject: undefined };
        var executor = unnamed((resolve, reject) => {
            if (capability.resolve !== undefined || capability.reject !== undefined)
                throw new TypeError('The executor of a promise capability was called twice.');
            capability.resolve = resolve;
            capability.reject = reject;
        });
        var made = construct(C, [executor]);
        if (typeof capability.resolve !== 'function' || typeof capability.reject !== 'function')
            throw new TypeError('The constructor of a promise did not give resolve and reject functions.');
        capability.promise = made;
        return capability;
    }
    function speciesConstructor(object) {
        var C = object.constructor;
        if (C === undefined)
            return Promise;
        if (!isObject(C))
            throw new TypeError('The constructor of a promise is no object.');
        var S = C[Symbol.species];
        if (S === undefined || S === null)
            return Promise;
        if (typeof S === 'function')
            return S;
        throw new TypeError('The species of a promise is no constructor.');
    }
    function receiver(C, name) {
        if (!isObject(C))
            throw new TypeError('Promise.' + name + ' called on something that is no object.');
        return C;
    }
    function define(object, name, value) {
        defineProperty(object, name, { value: value, writable: true, enumerable: false, configurable: true });
    }

    var methods = {
        then(onFulfilled, onRejected) {
            var state = stateOf(this);
            if (state === undefined)
                throw new TypeError('Promise.prototype.then called on something that is no promise.');
            var capability = newCapability(speciesConstructor(this));
            var reaction = {
                capability: capability,
                onFulfilled: typeof onFulfilled === 'function' ? onFulfilled : undefined,
                onRejected: typeof onRejected === 'function' ? onRejected : undefined
            };
            if (state.kind === PENDING)
                state.reactions[state.count++] = reaction;
            else
                enqueue(reactionJob, reaction, state.kind, state.value);
            return capability.promise;
        },
        catch(onRejected) {
            return this.then(undefined, onRejected);
        }
    };
    var statics = {
        resolve(value) {
            var C = receiver(this, 'resolve');
            if (stateOf(value) !== undefined && value.constructor === C)
                return value;
            var capability = newCapability(C);
            apply(capability.resolve, undefined, [value]);
            return capability.promise;
        },
        reject(reason) {
            var capability = newCapability(receiver(this, 'reject'));
            apply(capability.reject, undefined, [reason]);
            return capability.promise;
        },
        all(iterable) {
            var C = receiver(this, 'all');
            var capability = newCapability(C);
            try {
                var resolve = C.resolve;
                if (typeof resolve !== 'function')
                    throw new TypeError('Promise.all needs a resolve function.');
                var values = [];
                var remaining = 1;
                var index = 0;
                var element = function (i) {
                    var called = false;
                    return unnamed((x) => {
                        if (called)
                            return;
                        called = true;
                        defineProperty(values, i, { value: x, writable: true, enumerable: true, configurable: true });
                        if (--remaining === 0)
                            apply(capability.resolve, undefined, [values]);
                    });
                };
                forEachOf(iterable, 'Promise.all', function (value) {
                    defineProperty(values, index, { value: undefined, writable: true, enumerable: true, configurable: true });
                    var next = apply(resolve, C, [value]);
                    ++remaining;
                    next.then(element(index), capability.reject);
                    ++index;
                });
                if (--remaining === 0)
                    apply(capability.resolve, undefined, [values]);
            } catch (e) {
                apply(capability.reject, undefined, [e]);
            }
            return capability.promise;
        },
        race(iterable) {
            var C = receiver(this, 'race');
            var capability = newCapability(C);
            try {
                var resolve = C.resolve;
                if (typeof resolve !== 'function')
                    throw new TypeError('Promise.race needs a resolve function.');
                forEachOf(iterable, 'Promise.race', function (value) {
                    apply(resolve, C, [value]).then(capability.resolve, capability.reject);
                });
            } catch (e) {
                apply(capability.reject, undefined, [e]);
            }
            return capability.promise;
        }
    };

    define(prototype, 'then', methods.then);
    define(prototype, 'catch', methods.catch);
    defineProperty(prototype, Symbol.toStringTag, { value: 'Promise', configurable: true });
    define(Promise, 'resolve', statics.resolve);
    define(Promise, 'reject', statics.reject);
    define(Promise, 'all', statics.all);
    define(Promise, 'race', statics.race);
    defineProperty(Promise, Symbol.species, {
        get: getOwnPropertyDescriptor({ get [Symbol.species]() { return this; } }, Symbol.species).get,
        configurable: true
    });
    defineProperty(Promise, 'prototype', { writable: false, configurable: false });
    define(global, 'Promise', Promise);

    return {
        drain: function () {
            while (head < tail) {
                var job = jobs[head];
                delete jobs[head];
                ++head;
                try {
                    job.run(job.a, job.b, job.c);
                } catch (e) {
                }
            }
            head = tail = 0;
        },
        clear: function () {
            jobs = create(null);
            head = tail = 0;
        }
    };
})
)JS";

} // namespace

// The text takes its constructors and helpers from the prelude but reads Function.prototype from
// the engine as it stands, one reason to install before any script runs. Subclasses work because
// then() asks the promise's constructor and its Symbol.species which class to make the result
// with; for Promise itself, newCapability() skips the constructor and builds the promise directly.
// The returned object belongs to this engine. A second install would make a second queue, while
// promises from the first would go on feeding the first.
QJSValue ScriptPromises::install(QJSEngine *engine, const QJSValue &prelude)
{
    // The text is one function expression in parentheses, so evaluating it changes nothing yet and
    // gives the function to call. In it, each pair of resolve and reject shares a done flag: after
    // resolve(1), a reject(2) is ignored. Resolving with an object whose then is a function does
    // not settle the promise but queues a job that calls that then with a fresh pair, so a
    // reaction that returns a promise needs further jobs before the next one in the chain runs.
    QJSValue install = engine->evaluate(QString::fromUtf8(kPromises));
    // This call defines the global Promise and gives back the object with drain and clear. Among
    // the statics it sets up, all() starts its counter at 1 so that it cannot reach 0 while the
    // iterable is still being read: two values take it to 3, the end of the loop to 2, and the two
    // fulfilled values to 0, which resolves with the array. An empty iterable goes from 1 to 0 and
    // resolves at once with an empty array, while race() over an empty one stays pending.
    return install.call({prelude, engine->globalObject()});
}

// Follows the queue as it grows. For Promise.resolve(1).then(f).then(g), only f is queued at
// first, with head 0 and tail 1, while g waits in the pending promise. Running f settles that
// promise and queues g at slot 1, so the same loop runs it too, and then both indexes return to 0.
// A reaction that queues itself again keeps tail ahead of head for good and ends only by
// interruption, so call this while the run's time limit still applies.
void ScriptPromises::drain(const QJSValue &queue)
{
    // The loop behind this property deletes a job's slot and moves head on before running the job,
    // so a job that is interrupted is not run again by a later drain, and finished jobs are not
    // held in memory.
    QJSValue run = queue.property(QStringLiteral("drain"));
    // The result is dropped: what a job throws is caught inside the loop, and whether the run was
    // stopped has to be asked of the engine. An interruption skips the reset of the indexes, so
    // the jobs left stay queued until clear() is called.
    run.callWithInstance(queue);
}

// Drops only jobs already in the queue. A promise that waited for one of them stays pending, and
// reactions still stored in a pending promise are kept and will be queued if it settles later.
void ScriptPromises::clear(const QJSValue &queue)
{
    QJSValue run = queue.property(QStringLiteral("clear"));
    // Replaces the slots and sets head and tail to 0 together; with head 2 and tail 5 left over,
    // the next drain would first walk through three slots that hold nothing.
    run.callWithInstance(queue);
}
