/*
 * Checks two things side by side: the text that ScriptHandlerGuard makes from a script, and what
 * ScriptEngine gives when it runs that script. The text checks count inserted calls and compare
 * lengths and line breaks, so an insertion too many, too few or of another size fails even when
 * the script still gives the right value. The run checks compare with a result written in the row,
 * and many first run the same script in a plain QJSEngine, which shows that the expected value is
 * the bare engine's own. Most tests are tables of small scripts; engines are made afresh for each
 * row, so globals set by one script do not reach the next row.
 */
#include "common/TestMain.h"

#include "scripting/ScriptDepthGuard.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptHandlerGuard.h"

#include <QJSEngine>
#include <QTest>

namespace {

// Counts by plain text search, so a script that spelled out the check call itself would be counted
// too. No program in the tables does.
int checks(const QString &text)
{
    return text.count(ScriptHandlerGuard::checkCall());
}

} // namespace

// Qt Test runs the private slots in turn. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row. QFETCH finds a column by its name and type,
// so a renamed or retyped column has to change in both slots.
class TestScriptHandlerGuard : public QObject
{
    Q_OBJECT

private slots:
    // Every handler block gets its check, wherever it stands, and nothing else changes: words
    // in strings, comments and regular expressions stay as they are, and the script gives what
    // it gave before.
    void everyHandlerAndNothingElse_data()
    {
        // The handlers column is the number of checks expected in the guarded text, one for a
        // catch block and one for a finally block. The result is the script's completion value
        // made into a string, which is why most programs end in a bare expression.
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("handlers");
        QTest::addColumn<QString>("result");
        QTest::newRow("catch") << QStringLiteral("try { throw 1 } catch (e) { e + 1 }") << 1 << QStringLiteral("2");
        QTest::newRow("finally") << QStringLiteral("var a = []; try { a.push(1) } finally { a.push(2) } a.join()") << 1
                                 << QStringLiteral("1,2");
        // Two blocks, so two checks. The value stays 1 because a finally block that ends normally
        // does not replace the completion value of the catch before it.
        QTest::newRow("catch and finally") << QStringLiteral("try { throw 1 } catch (e) { 1 } finally { 2 }") << 2
                                           << QStringLiteral("1");
        QTest::newRow("none") << QStringLiteral("1 + 2") << 0 << QStringLiteral("3");
        // Three places where handler words are not code. The pattern matches the string in s,
        // giving true, and 'finally {' has 9 characters, hence "true 9".
        QTest::newRow("strings, comments, regexps")
            << QStringLiteral("var s = \"try { } catch(e) { }\"; // catch (e) {\n"
                              "/* finally { */ /catch\\(e\\)\\s*\\{/.test(s) + ' ' + 'finally {'.length")
            << 0 << QStringLiteral("true 9");
        // The first slash divides and the second one opens a pattern. Taking either for the other
        // would make the quote inside the pattern open a string and shift all that follows. The
        // pattern's source has 11 characters, plus a, which is 2, gives 13.
        QTest::newRow("division, then a regexp with a quote")
            << QStringLiteral("var a = 4 / 2; var r = /\"catch(e){\"/; r.source.length + a + ' catch(e){'") << 0
            << QStringLiteral("13 catch(e){");
        QTest::newRow("in a template") << QStringLiteral("`${(function(){ try { throw 'x' } catch (e) { return e } })()}!`")
                                       << 1 << QStringLiteral("x!");
        // The handler sits in a function inside a substitution of a template that is itself in a
        // substitution. Braces of the code and braces that end a substitution must be told apart
        // to reach it and to come out again.
        QTest::newRow("in nested templates")
            << QStringLiteral("`a${`b${(() => { try { return 1 } finally { } })()}`}`") << 1 << QStringLiteral("ab1");
        // Here catch(e) { looks just like a handler but defines a method, and finally is a
        // property name. A check inserted in the method would raise the count above 0. The value
        // is 2 * 2 + 3.
        QTest::newRow("members named catch and finally")
            << QStringLiteral("var o = { catch(e) { return e * 2 }, finally: 3 }; o.catch(2) + o.finally") << 0
            << QStringLiteral("7");
        // One handler is in a getter and one in a method, so both kinds of member body have to be
        // searched: 3 from the getter plus 1 from the method.
        QTest::newRow("class method and getter")
            << QStringLiteral("class A { get v() { try { throw 3 } catch (e) { return e } } m() { try { return 1 } finally { } } }"
                              " var a = new A(); a.v + a.m()")
            << 2 << QStringLiteral("4");
        QTest::newRow("default parameter")
            << QStringLiteral("function f(x = (() => { try { throw 4 } catch (e) { return e } })()) { return x } f()") << 1
            << QStringLiteral("4");
        QTest::newRow("destructured binding")
            << QStringLiteral("try { throw { a: 5 } } catch ({ a }) { a }") << 1 << QStringLiteral("5");
        // With i at 1 the continue leaves the try, the switch and the loop body at once, passing
        // through the finally block on its way. The loop still counts on to 3, so the check in
        // that block must not disturb the jump.
        QTest::newRow("labels and switch")
            << QStringLiteral("out: for (var i = 0; i < 3; i++) { switch (i) { case 1: try { continue out; } finally { } } } i")
            << 1 << QStringLiteral("3");
        // The accented letter and the euro sign take one UTF-16 unit each and the emoji takes two,
        // hence the length of 4. An insertion place counted in bytes or in whole characters would
        // land beside the handler's brace and break the script.
        QTest::newRow("wide characters before") << QStringLiteral("var s = '\u00e9\u20ac\U0001F600'; try { throw s } catch (e) { e.length }")
                                                << 1 << QStringLiteral("4");
        QTest::newRow("CRLF") << QStringLiteral("try {\r\n throw 1\r\n} catch (e) {\r\n e }") << 1 << QStringLiteral("1");
        // The catch block here lacks its closing brace, so no check is inserted and the text comes
        // back unchanged. The script's author then sees the engine's own syntax error.
        QTest::newRow("does not parse: left as it is") << QStringLiteral("try { } catch (e) { ") << 0
                                                       << QStringLiteral("SyntaxError: Expected token `}'");
    }

    void everyHandlerAndNothingElse()
    {
        QFETCH(QString, program);
        QFETCH(int, handlers);
        QFETCH(QString, result);
        const QString guarded = ScriptHandlerGuard::program(program);
        QCOMPARE(checks(guarded), handlers);
        // The guarded text may be longer by the inserted checks and by nothing else. With the
        // equal number of line breaks below, this keeps a rewrite from dropping or adding other
        // text.
        QCOMPARE(guarded.size(), program.size() + handlers * ScriptHandlerGuard::checkCall().size());
        QCOMPARE(guarded.count(QLatin1Char('\n')), program.count(QLatin1Char('\n')));
        QJSEngine plain;
        // The plain engine gets the program as written, so a wrong expectation in the table fails
        // here, before ScriptEngine is asked for the same value.
        QCOMPARE(plain.evaluate(program).toString(), result);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), result);
    }

    // Formulas become functions from their text alone; their handlers are found the same way.
    void functionBodies()
    {
        // A return outside a function is a syntax error in a program, so this text can be parsed
        // only as a function's body. The line breaks around the expression leave room for a
        // formula that ends in a line comment.
        const QString body = QStringLiteral("return (\n(function(){ try { throw 1 } catch (e) { return 2 } })()\n);");
        const QString guarded = ScriptHandlerGuard::functionBody(body);
        QCOMPARE(checks(guarded), 1);
        ScriptEngine engine;
        // The guarded text is passed as an argument and compiled by the Function constructor
        // inside the script. The 2 comes from the catch block, so the body still works with the
        // check in it.
        QCOMPARE(engine.evaluate(QStringLiteral("(function(body){ return new Function(body)(); })"))
                     .call({guarded})
                     .toInt(),
                 2);
        // A body that is no body is left to the Function constructor to refuse.
        const QString broken = QStringLiteral("return 1; }); try { } catch (e) { } (function(){");
        // Put between the braces of a function expression, this text would parse, but as two
        // functions with a try between them. It must come back unchanged, without a check,
        // although it contains a complete handler.
        QCOMPARE(ScriptHandlerGuard::functionBody(broken), broken);
    }

    // A direct eval gets its text through the guard and stays direct: local scope, strict or
    // not, as before; other calls and the word in texts are left alone.
    void directEvalStaysDirect_data()
    {
        // The evals column counts the calls rewritten in the outer text and handlers the checks in
        // it. Code inside an eval's string is still plain text at that point and adds to neither.
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("evals");
        QTest::addColumn<int>("handlers");
        QTest::addColumn<QString>("result");
        // The evaluated text reads a, a local of the calling function, and gives 2 * 3. An
        // indirect eval would look for a global a and fail.
        QTest::newRow("local scope") << QStringLiteral("(function(){ var a = 2; return eval('a * 3'); })()") << 1 << 0
                                     << QStringLiteral("6");
        // In code that is not strict, a var in the evaluated text becomes a local of the calling
        // function. That works only while the call itself remains an eval in that function.
        QTest::newRow("declares in the caller's scope")
            << QStringLiteral("(function(){ eval('var b = 4'); return b; })()") << 1 << 0 << QStringLiteral("4");
        QTest::newRow("strict keeps its own scope")
            << QStringLiteral("(function(){ 'use strict'; eval('var b = 4'); return typeof b; })()") << 1 << 0
            << QStringLiteral("undefined");
        // eval hands back a value that is not a string as it is, so the guard has to let numbers
        // and objects through untouched: 5 + 1 gives 6.
        QTest::newRow("not a string") << QStringLiteral("eval(5) + eval({ a: 1 }).a") << 2 << 0 << QStringLiteral("6");
        // With no argument the guard is called with nothing and must give undefined, not the text
        // "undefined" or an error.
        QTest::newRow("no arguments") << QStringLiteral("typeof eval()") << 1 << 0 << QStringLiteral("undefined");
        // The guard's parentheses enclose the whole argument list, so it receives both arguments
        // while eval receives the one value it returns. The second argument has no effect, as in
        // the language.
        QTest::newRow("more arguments") << QStringLiteral("eval('1 + 1', 'x')") << 1 << 0 << QStringLiteral("2");
        // This engine takes it as an indirect eval; guarded all the same.
        QTest::newRow("parenthesised")
            << QStringLiteral("var a = 'global'; (function(){ var a = 'local'; return (eval)('a'); })()") << 1 << 0
            << QStringLiteral("global");
        // The outer program has one eval in its code. The second eval and the try are inside its
        // string, so the handler count is 0, and they become code only while the script runs.
        QTest::newRow("nested, with a handler")
            << QStringLiteral("eval(\"eval('try { throw 3 } catch (e) { e }')\")") << 1 << 0 << QStringLiteral("3");
        // The evaluated text reads e, which exists only in the catch block, so the call must stay
        // direct even there: 2 * 4 gives 8. Both kinds of insertion meet in this one text.
        QTest::newRow("in a handler") << QStringLiteral("try { throw 2 } catch (e) { eval('e * 4') }") << 1 << 1
                                      << QStringLiteral("8");
        QTest::newRow("in a template") << QStringLiteral("`${eval('1 + 2')}!`") << 1 << 0 << QStringLiteral("3!");
        // The line breaks within the argument list must survive, since the guard's opening and
        // closing parts go around them. The joined text is "1 +2", which gives 3.
        QTest::newRow("on several lines") << QStringLiteral("eval(\n'1 +'\n+ '2'\n)") << 1 << 0 << QStringLiteral("3");
        // So does a comma expression.
        QTest::newRow("after a comma")
            << QStringLiteral("var a = 'global'; (function(){ var a = 'local'; return (0, eval)('a') + (1, (eval))('a'); })()") << 2 << 0
            << QStringLiteral("globalglobal");
        // Neither the definition of a method called eval nor a call of it on an object is the
        // global eval. Rewriting the definition would also put a call where a parameter name
        // belongs.
        QTest::newRow("a method named eval") << QStringLiteral("var o = { eval(x) { return x + 1 } }; o.eval(1)") << 0 << 0
                                             << QStringLiteral("2");
        QTest::newRow("the word in a text and a comment") << QStringLiteral("'eval(1)' // eval(2)") << 0 << 0
                                                          << QStringLiteral("eval(1)");
    }

    void directEvalStaysDirect()
    {
        QFETCH(QString, program);
        QFETCH(int, evals);
        QFETCH(int, handlers);
        QFETCH(QString, result);
        const QString guarded = ScriptHandlerGuard::program(program);
        // Strict code hands its evals to the strict guard.
        const bool strict = program.contains(QLatin1String("use strict"));
        // This is the exact text put in front of an eval's arguments. It calls a method on a
        // string literal, so a local variable of the script with the same name cannot take its
        // place.
        const QString evalGuard = QStringLiteral("''.")
                                  + (strict ? ScriptHandlerGuard::strictEvalGuardName() : ScriptHandlerGuard::evalGuardName())
                                  + QLatin1Char('(');
        QCOMPARE(guarded.count(evalGuard), evals);
        QCOMPARE(checks(guarded), handlers);
        // Each rewritten eval adds the prefix and one closing parenthesis, hence the + 1. In the
        // row "in a handler" the text grows by one prefix, one parenthesis and one check.
        QCOMPARE(guarded.size(), program.size() + evals * (evalGuard.size() + 1)
                                     + handlers * ScriptHandlerGuard::checkCall().size());
        QCOMPARE(guarded.count(QLatin1Char('\n')), program.count(QLatin1Char('\n')));
        QJSEngine plain;
        QCOMPARE(plain.evaluate(program).toString(), result);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), result);
    }

    // However a program reaches the compiler at run time, one nested deeper than the bound is
    // refused with the error the same text gets as a file.
    void everyEvalRefusesAsAFile_data()
    {
        // Each call reads its source from a global named text, which the test sets before the
        // script runs. The expressions differ in how they get hold of eval and in the this they
        // pass to it.
        QTest::addColumn<QString>("call");
        QTest::newRow("direct") << QStringLiteral("eval(text)");
        QTest::newRow("indirect") << QStringLiteral("(0, eval)(text)");
        // A function that is not strict gets the global object as its this when called plainly, so
        // this reaches eval as a property of that object.
        QTest::newRow("the global object's eval") << QStringLiteral("(function(){ return this; })().eval(text)");
        QTest::newRow("this.eval") << QStringLiteral("this.eval(text)");
        QTest::newRow("call") << QStringLiteral("eval.call(null, text)");
        QTest::newRow("apply") << QStringLiteral("eval.apply(null, [text, 1])");
        QTest::newRow("Reflect.apply") << QStringLiteral("Reflect.apply(eval, undefined, [text])");
        QTest::newRow("bound") << QStringLiteral("eval.bind(null)(text)");
        QTest::newRow("another name") << QStringLiteral("(function(){ var e = eval; return e(text); })()");
        QTest::newRow("from an array, in strict code") << QStringLiteral("(function(){ 'use strict'; return [eval][0](text); })()");
    }

    void everyEvalRefusesAsAFile()
    {
        QFETCH(QString, call);
        // One more than the bound, the smallest depth that must be refused.
        const int over = ScriptHandlerGuard::MaxNesting + 1;
        // Four ways to nest deeply. Brackets and pattern groups do it openly; a template with many
        // substitutions and a long sum are flat to the eye, but the refusal expected below shows
        // that they count as nesting too. The sum groups to the left, so each plus puts the part
        // before it one level down.
        const QStringList texts{
            QStringLiteral("[").repeated(over) + QStringLiteral("]").repeated(over),
            QStringLiteral("`") + QStringLiteral("${0}").repeated(over) + QStringLiteral("`"),
            QStringLiteral("1+").repeated(over) + QStringLiteral("1"),
            QStringLiteral("/") + QStringLiteral("(").repeated(over) + QStringLiteral(")").repeated(over) + QStringLiteral("/"),
        };
        ScriptEngine engine;
        for (const QString &text : texts) {
            // The refusal of the text as a program of its own is the reference. It may be the
            // nesting error or, for the pattern, the regular expression error; the eval has to
            // repeat it word for word.
            const QString asAFile = engine.run(text).toString();
            QVERIFY2(asAFile.startsWith(QStringLiteral("SyntaxError: The program nests "))
                         || asAFile.startsWith(QStringLiteral("RangeError: RegExp: a pattern with groups ")),
                     qPrintable(asAFile));
            // The text goes in as a property instead of being pasted into the script, so it needs
            // no quoting and does not add to the nesting of the script around it.
            engine.globalObject().setProperty(QStringLiteral("text"), text);
            // The error is caught and made into a string inside the script, so it can be compared
            // with the reference. Cutting at 200 characters keeps a failure readable if a call is
            // not refused; it also means the reference itself has to fit in 200.
            QCOMPARE(engine.run(QStringLiteral("try { String(%1) } catch (e) { String(e) }").arg(call)).toString().left(200),
                     asAFile);
        }
        // Within the bound the text runs (an array literal takes three levels).
        engine.globalObject().setProperty(QStringLiteral("text"),
                                          QStringLiteral("[").repeated(300) + QStringLiteral("7") + QStringLiteral("]").repeated(300));
        // With three levels for an array literal, 300 brackets come to 900 levels. Turning nested
        // arrays of one element into a string joins them down to the innermost value, so a text
        // that ran gives "7".
        QCOMPARE(engine.run(QStringLiteral("String(%1)").arg(call)).toString(), QStringLiteral("7"));
    }

    // The function constructors, however a script reaches them, refuse such a body likewise.
    void everyFunctionConstructorRefuses_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("Function") << QStringLiteral("Function('return ' + text)");
        QTest::newRow("new Function") << QStringLiteral("new Function('a', 'return ' + text)");
        QTest::newRow("a function's constructor") << QStringLiteral("(function(){}).constructor('return ' + text)");
        // The constructor is read from a property and called through Reflect.construct, so
        // guarding the global name Function alone would not cover this row.
        QTest::newRow("Function.prototype.constructor") << QStringLiteral("Reflect.construct(Function.prototype.constructor, ['return ' + text])");
        // Generator functions have a constructor of their own that is no global, reached here
        // through the prototype of a generator function.
        QTest::newRow("a generator function's constructor")
            << QStringLiteral("Object.getPrototypeOf(function*(){}).constructor('yield ' + text)");
        QTest::newRow("a subclass") << QStringLiteral("new (class extends Function {})('return ' + text)");
        // The deep text stands in the parameters and the body is empty, so a depth check on the
        // body alone would let it pass.
        QTest::newRow("a parameter's default") << QStringLiteral("Function('a = ' + text, '')");
    }

    void everyFunctionConstructorRefuses()
    {
        QFETCH(QString, call);
        const int over = ScriptHandlerGuard::MaxNesting + 1;
        ScriptEngine engine;
        engine.globalObject().setProperty(QStringLiteral("text"), QStringLiteral("[").repeated(over) + QStringLiteral("]").repeated(over));
        // If the function were made after all, String would give its source text, which does not
        // start with the expected error. The message shows the first 200 characters of it.
        const QString result = engine.run(QStringLiteral("try { String(%1) } catch (e) { String(e) }").arg(call)).toString();
        QVERIFY2(result.startsWith(QStringLiteral("SyntaxError: The program nests ")), qPrintable(result.left(200)));
    }

    // An eval by another way than its name keeps to the global scope, as before, and its code is
    // guarded as a file's.
    void indirectEvalAsBefore_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("result");
        // Both calls find the global a although a local one is nearer, because an eval that is not
        // direct runs in the global scope whatever function calls it.
        QTest::newRow("global scope")
            << QStringLiteral("var a = 'global'; (function(){ var a = 'local'; return eval.call(null, 'a') + (0, eval)('a'); })()")
            << QStringLiteral("globalglobal");
        // The declaration is made inside a function but has to become a global variable, which the
        // last expression then reads from outside.
        QTest::newRow("declares globally") << QStringLiteral("(function(){ (0, eval)('var declared = 5'); })(); declared")
                                           << QStringLiteral("5");
        // Neither the 1 passed as this nor the strict caller may reach the evaluated code, whose
        // this is the global object.
        QTest::newRow("this") << QStringLiteral("var global = this; (function(){ 'use strict'; return eval.call(1, 'this') === global; })()")
                              << QStringLiteral("true");
        QTest::newRow("strict text keeps its own scope")
            << QStringLiteral("(0, eval)(\"'use strict'; var inner = 1\"); typeof inner") << QStringLiteral("undefined");
        // The number and the object's member add up to 6, and the call without arguments gives
        // undefined, whose type name is joined on.
        QTest::newRow("not a string") << QStringLiteral("(0, eval)(5) + (0, eval)({ a: 1 }).a + typeof (0, eval)()")
                                      << QStringLiteral("6undefined");
        // The catch block gives 3 * 2, and the finally block's 1 is dropped as in a program of its
        // own.
        QTest::newRow("a handler") << QStringLiteral("(0, eval)('try { throw 3 } catch (e) { e * 2 } finally { 1 }')")
                                   << QStringLiteral("6");
        QTest::newRow("a spread and a destructuring")
            << QStringLiteral("(0, eval)('var [x, y] = [1, 2]; Math.max(...[x, y, 3]) + x')") << QStringLiteral("4");
        QTest::newRow("a syntax error") << QStringLiteral("try { (0, eval)('1 +') } catch (e) { e.name }")
                                        << QStringLiteral("SyntaxError");
        // A replaced eval can still be seen by scripts: it must have the name "eval", a length of
        // 1 and the type "function", and the global property and the plain name must give the same
        // function.
        QTest::newRow("the function itself") << QStringLiteral("eval.name + eval.length + typeof eval + (this.eval === eval)")
                                             << QStringLiteral("eval1functiontrue");
        // The evaluated text itself contains a direct eval, which has to see the local b of the
        // function around it: 3 * 2 gives 6.
        QTest::newRow("a direct eval inside")
            << QStringLiteral("(0, eval)('(function(){ var b = 3; return eval(\"b * 2\"); })()')") << QStringLiteral("6");
    }

    void indirectEvalAsBefore()
    {
        QFETCH(QString, program);
        QFETCH(QString, result);
        QJSEngine plain;
        QCOMPARE(plain.evaluate(program).toString(), result);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), result);
    }

    // The text of a direct eval in strict code is strict code: its calls in tail position are
    // handed on as the file's are, and it runs as before.
    void strictDirectEval_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("result");
        // (Not in tail position, where the engine would call eval as any other function.)
        QTest::newRow("recursion")
            << QStringLiteral("(function(){ 'use strict'; var r = eval(\"var f = function (n) { return n ? f(n - 1) : 'end' }; f(3)\"); return r; })()")
            << QStringLiteral("end");
        QTest::newRow("arrow")
            << QStringLiteral("(function(){ 'use strict'; var r = eval(\"var f = n => n ? f(n - 1) : 'end'; f(3)\"); return r; })()")
            << QStringLiteral("end");
        QTest::newRow("its own scope") << QStringLiteral("(function(){ 'use strict'; eval('var inner = 1'); return typeof inner; })()")
                                       << QStringLiteral("undefined");
        // Class bodies are strict without a directive, so the eval in the method has to use the
        // strict guard although "use strict" appears nowhere.
        QTest::newRow("a method in a class")
            << QStringLiteral("class A { m(t) { var r = eval(t); return r } } new A().m(\"var g = function (n) { return n ? g(n - 1) : 'end' }; g(2)\")")
            << QStringLiteral("end");
    }

    void strictDirectEval()
    {
        QFETCH(QString, program);
        QFETCH(QString, result);
        // The strict guard's name must occur exactly once, so a row must have one direct eval in
        // strict code.
        QCOMPARE(ScriptHandlerGuard::program(program).count(ScriptHandlerGuard::strictEvalGuardName()), 1);
        QJSEngine plain;
        QCOMPARE(plain.evaluate(program).toString(), result);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), result);
        // The strict guard's text has its tail calls handed on; the same text is left alone
        // where it is not strict.
        const QString text = QStringLiteral("function f(n) { return f(n) }");
        QCOMPARE(ScriptHandlerGuard::program(text), text);
        // The second argument says that the text is strict although it has no directive of its
        // own, as with text evaluated by a strict caller. Its one tail call is then wrapped.
        QCOMPARE(ScriptHandlerGuard::program(text, true).count(ScriptHandlerGuard::valueName()), 1);
    }

    // Iterators that are closed early give what the language says: a return that is a function
    // is called once, with no arguments; undefined and null are no return; anything else is a
    // TypeError, unless an error already leaves. Where the bare engine survives the script, it
    // gives the same.
    void iteratorsCloseAsTheLanguageSays_data()
    {
        // A result has two parts around a bar: the returned value or the name of the error, then
        // the log of calls. "ok|n0,r0" means that the body returned ok after one next and one
        // return, both called without arguments.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("result");
        // Where this is false the row runs in ScriptEngine alone, and the expected result rests on
        // the language's rules without a second engine to confirm it.
        QTest::addColumn<bool>("bareToo");
        // The body becomes the inside of a function, so it may use return at its top level and its
        // variables stay out of the global scope.
        const auto row = [](const char *name, const char *body, const char *result, bool bareToo) {
            QTest::newRow(name) << QString::fromUtf8(body) << QString::fromUtf8(result) << bareToo;
        };
        // Three values add up to 6, and the fourth next reports the end. There is no r in the log,
        // since an iterator that has finished by itself is not closed.
        row("for-of to the end", "var s = 0; for (var x of it(closer)) s += x; return s;", "6|n0,n0,n0,n0", true);
        row("break, return a function", "for (var x of it(closer)) break; return 'ok';", "ok|n0,r0", true);
        row("break, return undefined", "for (var x of it(undefined)) break; return 'ok';", "ok|n0", true);
        row("break, return null", "for (var x of it(null)) break; return 'ok';", "ok|n0", false);
        // 5 is neither missing nor callable, so closing raises a TypeError in place of the loop's
        // normal end. The log shows that the iterator was used once before.
        row("break, return 5", "for (var x of it(5)) break; return 'ok';", "TypeError|n0", false);
        row("break, return a text", "for (var x of it('r')) break; return 'ok';", "TypeError|n0", false);
        row("break, return an object", "for (var x of it({})) break; return 'ok';", "TypeError|n0", false);
        // This return is called but is not the logging closer, so the log holds only n0. It gives
        // 1, and closing a loop normally demands an object.
        row("break, return gives no object", "for (var x of it(function () { return 1; })) break;", "TypeError|n0", true);
        row("return out of a function", "for (var x of it(closer)) return x;", "1|n0,r0", true);
        row("throw, return a function", "for (var x of it(closer)) throw new RangeError();", "RangeError|n0,r0", true);
        // The same bad return as above, but the body's RangeError is already on its way, and a
        // failed close must not replace it.
        row("throw, return 5", "for (var x of it(5)) throw new RangeError();", "RangeError|n0", false);
        row("throw, return null", "for (var x of it(null)) throw new RangeError();", "RangeError|n0", false);
        row("getter of return throws",
            "var i = it(null); Object.defineProperty(i, 'return', { get: function () { throw new SyntaxError(); } });"
            " for (var x of i) break;", "SyntaxError|n0", true);
        // The loop's first pass overwrites next with null and the loop still runs to its end, so
        // next must be read once at the start and kept.
        row("next read once", "var i = it(closer), s = 0; for (var x of i) { i.next = null; s += x; } return s;",
            "6|n0,n0,n0,n0", false);
        // The inner loop takes 1, then leaves at 2, so each of the three outer passes adds 1 to s
        // and two calls to the log. With the outer loop's four calls that makes ten. The inner
        // iterators have a null return, so nothing else is logged.
        row("continue and labels", "var s = 0; a: for (var x of it(closer)) { for (var y of it(null)) { if (y > 1) continue a; s += y; } } return s;",
            "3|n0,n0,n0,n0,n0,n0,n0,n0,n0,n0", false);
        row("text", "var s = ''; for (var c of 'ab') s = c + s; return s;", "ba|", true);
        row("not iterable", "for (var x of 5) ; return 'ok';", "TypeError|", true);
        row("null", "for (var x of null) ; return 'ok';", "TypeError|", true);
        // Closing a generator runs its finally block, which writes the f. The generator stays
        // suspended at its first yield until the break.
        row("generator", "function* g() { try { yield 1; yield 2; } finally { log.push('f'); } }"
            " for (var x of g()) break; return x;", "1|f", true);
        row("array", "var s = 0; for (var x of [1, 2, 3]) s += x; return s;", "6|", true);
        // Arrays usually have an iterator without a return, but a script can add one to its
        // prototype, and it must then be called. The finally removes it again, so that arrays used
        // afterwards are not affected.
        row("array iterator given a return",
            "var p = Object.getPrototypeOf([][Symbol.iterator]()); p.return = closer;"
            " try { for (var x of [1, 2]) break; } finally { delete p.return; } return x;", "1|r0", true);
        // The return appears only in the loop's body, after the iterator was made. A decision
        // taken at the start, that an array needs no closing, would miss it.
        row("array iterator given a return 5 in the loop",
            "try { for (var x of [1, 2]) { Object.prototype.return = 5; break; } } finally { delete Object.prototype.return; }",
            "TypeError|", false);
        // An array with one element needs two calls of next, one for the value and one for the
        // end, and both must go through the replaced function.
        row("array iterator with next replaced",
            "var p = Object.getPrototypeOf([][Symbol.iterator]()), n = p.next; p.next = function () { log.push('m'); return n.call(this); };"
            " try { for (var x of [1]) ; } finally { p.next = n; } return x;", "1|m,m", true);
        row("declaration takes fewer", "var [a] = it(closer); return a;", "1|n0,r0", true);
        row("declaration, return null", "let [a] = it(null); return a;", "1|n0", false);
        row("declaration, return 5", "const [a] = it(5); return a;", "TypeError|n0", false);
        // The fourth name makes the iterator report its end, so d is undefined and joins as
        // nothing after the last comma. A finished iterator is not closed, hence no r.
        row("declaration to the end", "var [a, b, c, d] = it(closer); return [a, b, c, d].join();", "1,2,3,|n0,n0,n0,n0", true);
        // The rest element reads to the end: a is 1 and b holds 2 and 3, so the joined text is "1"
        // followed by "2,3".
        row("declaration with rest", "var [a, ...b] = it(null); return a + b.join();", "12,3|n0,n0,n0,n0", true);
        // The failure comes from storing the value, not from the iterator. The iterator is still
        // closed, and with a null return there is nothing to call, so the RangeError goes on
        // unchanged.
        row("target that throws, return null", "var o = { set x(v) { throw new RangeError(); } }; [o.x] = it(null);",
            "RangeError|n0", false);
        // An assignment with a pattern has the right side as its value, here the iterator itself,
        // not the value stored in a. Any rewriting of the pattern has to keep that.
        row("assignment gives its right side", "var a, i = it(null); return (([a] = i) === i) + ' ' + a;", "true 1|n0", false);
        row("assignment, return 5", "var a; [a] = it(5); return a;", "TypeError|n0", false);
        row("assignment in an array pattern", "var a, b; [[a], b] = [it(closer), 2]; return a + b;", "3|n0,r0", true);
        row("parameter default", "return (function ([a] = it(5)) { return a; })();", "TypeError|n0", false);
        row("object pattern's array", "var { p: [a] = it(null) } = {}; return a;", "1|n0", false);
        // Delegation calls the inner next with one argument even when the outer call had none,
        // hence n1 throughout. The fourth call ends the inner iterator, and its value of 4 becomes
        // the generator's return value.
        row("yield* passes values", "function* g() { return yield* it(closer); } var s = g(); s.next(); s.next(7); s.next(8);"
            " return JSON.stringify(s.next(9));", "{\"value\":4,\"done\":true}|n1,n1,n1,n1", true);
        row("yield*, generator returns, return null", "function* g() { yield* it(null); } var s = g(); s.next();"
            " return s.return(5).done;", "true|n1", false);
        // The inner iterator has no throw to pass the RangeError to. It is closed instead, and a
        // TypeError about the missing method takes the error's place.
        row("yield*, generator throws, no throw, return null",
            "function* g() { yield* it(null); } var s = g(); s.next(); s.throw(new RangeError());", "TypeError|n1", false);
        // Here the inner iterator has a throw. It reports the end with the value it was given, so
        // the delegation finishes normally and the generator returns 9.
        row("yield*, throw forwarded",
            "function* g() { return yield* it(null, 3, function (e) { log.push('t'); return { done: true, value: e }; }); }"
            " var s = g(); s.next(); return s.throw(9).value;", "9|n1,t", true);
        row("Array.from, mapping throws, return 5",
            "Array.from(it(5), function () { throw new RangeError(); });", "RangeError|n0", false);
        row("Array.from, mapping throws, return a function",
            "Array.from(it(closer), function () { throw new RangeError(); });", "RangeError|n0,r0", true);
        row("Array.from to the end", "return Array.from(it(null), function (x) { return x * 2; }).join();", "2,4,6|n0,n0,n0,n0", true);
        row("nested pattern takes fewer", "var [[a]] = [it(closer)]; return a;", "1|n0,r0", true);
        row("nested pattern, return 5", "var [[a]] = [it(5)]; return a;", "TypeError|n0", false);
        row("nested pattern, return null", "var [[a], b] = [it(null), 2]; return a + b;", "3|n0", false);
        row("nested in an object pattern, return 5", "var { p: [a] } = { p: it(5) }; return a;", "TypeError|n0", false);
        row("nested assignment, return 5", "var a; [[a]] = [it(5)]; return a;", "TypeError|n0", false);
        // The outer array supplies a value, so the default is not used and it is the supplied
        // iterator that gets closed. The next row is the opposite case, where the default itself
        // is the iterator.
        row("nested with a default, given a value", "var [[a] = []] = [it(5)]; return a;", "TypeError|n0", false);
        row("nested with a default, taken", "var [[a] = it(5)] = []; return a;", "TypeError|n0", false);
        row("nested in a string", "var [[a, b]] = ['xy']; return a + b;", "xy|", true);
        row("parameter takes fewer", "return (function ([a]) { return a; })(it(closer));", "1|n0,r0", true);
        row("parameter, return 5", "return (function ([a]) { return a; })(it(5));", "TypeError|n0", false);
        row("parameter with a default, given a value", "return (function ([a] = []) { return a; })(it(5));", "TypeError|n0", false);
        row("arrow parameter, return null", "return (([a, b]) => a + b)(it(null));", "3|n0,n0", false);
        row("method parameter, return 5", "return { m([a]) { return a; } }.m(it(5));", "TypeError|n0", false);
        row("parameter not iterable", "return (function ([a]) { return a; })(5);", "TypeError|", true);
        row("parameter undefined", "return (function ([a]) { return a; })();", "TypeError|", true);
        // length counts the parameters before the first one with a default, so it is 1 here.
        // Parameters rewritten to guard their patterns must not change that number.
        row("length of a function with patterns", "return (function ([a], [b] = []) {}).length;", "1|", true);
        // The thrown value is the iterator itself and the catch parameter takes it apart. The
        // TypeError from closing it leaves this catch and reaches the one around the whole
        // program.
        row("catch parameter, return 5", "try { throw it(5); } catch ([a]) { return a; }", "TypeError|n0", false);
        row("head of a for-of, return 5", "for (var [a] of [it(5)]) ; return 'ok';", "TypeError|n0", false);
        // Each element of the outer array is an iterator that the loop's head opens and closes on
        // its own pass, so the pair n0,r0 appears twice and s is 1 + 1.
        row("head of a for-of takes fewer", "var s = 0; for (let [a] of [it(closer), it(closer)]) s += a; return s;",
            "2|n0,r0,n0,r0", true);
        row("assignment head of a for-of, return 5", "var a; for ([a] of [it(5)]) ; return a;", "TypeError|n0", false);
        row("head of a for-of, pairs", "var s = ''; for (const [k, v] of new Map([[1, 'a'], [2, 'b']])) s += k + v; return s;",
            "1a2b|", true);
        // An empty pattern asks for no value but still opens the iterator, so it is closed without
        // a single next. That is why the log has r0 alone.
        row("empty pattern in a for-of head", "for ([] of [it(closer)]) ; return 'ok';", "ok|r0", true);
        row("empty pattern, return gives no object", "for ([] of [it(function () { return 1; })]) ;", "TypeError|", true);
        row("empty pattern in another closes", "var [[]] = [it(closer)]; return 'ok';", "ok|r0", false);
        row("empty pattern in another, return 5", "var [[]] = [it(5)]; return 'ok';", "TypeError|", false);
        row("empty declaration closes", "var [] = it(closer); return 'ok';", "ok|r0", false);
        // The first value is 1, which is no pair of key and value. The constructor raises the
        // TypeError itself and still has to close the iterator it was reading.
        row("Map, an entry that is no object, a return", "new Map(it(closer));", "TypeError|n0,r0", true);
        row("Map, an entry that is no object, return 5", "new Map(it(5));", "TypeError|n0", false);
        row("Map to the end", "return new Map([[1, 2], [3, 4]]).get(3);", "4|", true);
        // The constructor adds values through the overridden add, so an error can leave in the
        // middle of the reading. The null return must not turn the RangeError into another error.
        row("Set whose adder throws, return null", "new (class extends Set { add() { throw new RangeError(); } })(it(null));",
            "RangeError|n0", false);
        row("Set to the end", "return new Set(it(closer)).size;", "3|n0,n0,n0,n0", true);
        row("WeakMap, an entry that is no object, a return", "new WeakMap(it(closer));", "TypeError|n0,r0", true);
        row("WeakMap, an entry that is no object, return 5", "new WeakMap(it(5));", "TypeError|n0", false);
        row("WeakMap, an entry's key that is no object", "new WeakMap([[1, 2]]);", "TypeError|", true);
        row("WeakSet whose adder throws, a return", "new (class extends WeakSet { add() { throw new RangeError(); } })(it(closer));",
            "RangeError|n0,r0", true);
        row("WeakSet, a value that is no object, return null", "new WeakSet(it(null));", "TypeError|n0", false);
        row("WeakSet to the end", "var o = {}; return new WeakSet([o, {}]).has(o);", "true|", true);
    }

    void iteratorsCloseAsTheLanguageSays()
    {
        QFETCH(QString, program);
        QFETCH(QString, result);
        QFETCH(bool, bareToo);
        // it(ret, n, thr): an iterator of 1..n (3) whose return is ret, logging next
        // ("n" and the number of arguments) and the closer's call ("r" likewise); thr is its throw.
        const QString script = QStringLiteral(
            "var log = [];"
            "function it(ret, n, thr) { var i = 0; var o = { [Symbol.iterator]() { return this; },"
            "  next() { log.push('n' + arguments.length); ++i; return { done: i > (n === undefined ? 3 : n), value: i }; },"
            "  return: ret }; if (thr) o.throw = thr; return o; }"
            "function closer() { log.push('r' + arguments.length); return {}; }"
            "(function () { try { return (function () { %1 })() + '|' + log.join(); }"
            " catch (e) { return e.name + '|' + log.join(); } })()").arg(program);
        ScriptEngine engine;
        QCOMPARE(engine.run(script).toString(), result);
        if (bareToo) {
            QJSEngine bare;
            QCOMPARE(bare.evaluate(script).toString(), result);
        }
    }

    // The guarded Function constructors work as the originals did.
    void functionConstructorsBehave_data()
    {
        // These rows run in ScriptEngine alone, with the expected values written out. They look at
        // what a script can observe of the constructors: identity, property attributes, scope and
        // errors.
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("result");
        QTest::newRow("name and length") << QStringLiteral("Function.name + Function.length") << QStringLiteral("Function1");
        QTest::newRow("instanceof") << QStringLiteral("(function(){}) instanceof Function && Function('') instanceof Function"
                                                      " && !({} instanceof Function)")
                                    << QStringLiteral("true");
        QTest::newRow("constructor") << QStringLiteral("(function(){}).constructor === Function"
                                                       " && Function.prototype.constructor === Function"
                                                       " && (() => 1).constructor === Function")
                                     << QStringLiteral("true");
        QTest::newRow("prototype") << QStringLiteral("typeof Function.prototype + ' '"
                                                     " + Object.getOwnPropertyDescriptor(Function, 'prototype').writable + ' '"
                                                     " + (Object.getPrototypeOf(Function) === Function.prototype)")
                                   << QStringLiteral("function false true");
        QTest::newRow("global property") << QStringLiteral("var d = Object.getOwnPropertyDescriptor(this, 'Function');"
                                                           " d.writable + ' ' + d.enumerable + ' ' + d.configurable")
                                         << QStringLiteral("true false true");
        // The first function gets its parameters as separate texts and the second as one text with
        // a comma; both forms must work: 2 + 3 plus 2 * 3 gives 11.
        QTest::newRow("parameters") << QStringLiteral("Function('a', 'b', 'return a + b')(2, 3) + new Function('a, b', 'return a * b')(2, 3)")
                                    << QStringLiteral("11");
        QTest::newRow("nothing") << QStringLiteral("typeof Function()()") << QStringLiteral("undefined");
        // The arguments are objects that log when they are made into text. If the guard and then
        // the constructor each converted them, the log would show every entry twice.
        QTest::newRow("arguments made text once, in order")
            << QStringLiteral("var log = []; var t = n => ({ toString() { log.push(n); return n; } });"
                              " Function(t('a'), t('return a'))(1) + log.join()")
            << QStringLiteral("1a,return a");
        QTest::newRow("global scope") << QStringLiteral("var a = 'global'; (function(){ var a = 'local'; return Function('return a')(); })()")
                                      << QStringLiteral("global");
        QTest::newRow("subclass") << QStringLiteral("class F extends Function {} var f = new F('return 4'); f() + ' ' + (f instanceof F)")
                                  << QStringLiteral("4 true");
        // Pasted between braces this body would parse as two functions. The constructor has to
        // refuse it, so guarding must not make it acceptable.
        QTest::newRow("body that closes the function")
            << QStringLiteral("try { Function('return 1; }); (function(){'); 'made' } catch (e) { e.name }")
            << QStringLiteral("SyntaxError");
        QTest::newRow("parameters that close the function")
            << QStringLiteral("try { Function('a){ }, function(b', 'return 1'); 'made' } catch (e) { e.name }")
            << QStringLiteral("SyntaxError");
        // A symbol cannot be made into a string, so converting the arguments has to raise a
        // TypeError before anything is compiled.
        QTest::newRow("symbol") << QStringLiteral("try { Function(Symbol()); 'made' } catch (e) { e.name }")
                                << QStringLiteral("TypeError");
        // The default parameter's handler gives 8, which the body throws and catches, adding 1.
        // Both texts contain a handler, so both go through the guard.
        QTest::newRow("handlers in body and parameters")
            << QStringLiteral("Function('x = (() => { try { throw 1 } catch (e) { return 8 } })()',"
                              " 'try { throw x } catch (e) { return e + 1 }')()")
            << QStringLiteral("9");
        // The first part calls the generator with 1 and gets 2. The others check the constructor's
        // name, its link to Function, instanceof and the constructor property of a generator
        // function.
        QTest::newRow("generator function")
            << QStringLiteral("var G = Object.getPrototypeOf(function*(){}).constructor;"
                              " G('a', 'yield a + 1')(1).next().value + ' ' + G.name + ' ' + (Object.getPrototypeOf(G) === Function)"
                              " + ' ' + (G('') instanceof G) + ' ' + ((function*(){}).constructor === G)")
            << QStringLiteral("2 GeneratorFunction true true true");
    }

    void functionConstructorsBehave()
    {
        QFETCH(QString, expression);
        QFETCH(QString, result);
        ScriptEngine engine;
        QCOMPARE(engine.run(expression).toString(), result);
    }

    // The Function constructors' texts: parameters and body guarded apart, as the engine puts
    // them together; texts that do not make one function are left to the constructor.
    void functionTexts_data()
    {
        // The made column is the expected return value, true when the two texts together form
        // exactly one function. The counts are given separately for parameters and body, so a
        // check put in the wrong text would show.
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("generator");
        QTest::addColumn<bool>("made");
        QTest::addColumn<int>("parameterChecks");
        QTest::addColumn<int>("bodyChecks");
        QTest::addColumn<int>("bodyEvals");
        QTest::newRow("nothing to guard") << QStringLiteral("a, b") << QStringLiteral("return a + b") << false << true << 0
                                          << 0 << 0;
        QTest::newRow("body") << QString() << QStringLiteral("try { f() } catch (e) { } finally { }") << false << true << 0
                              << 2 << 0;
        QTest::newRow("parameters and body")
            << QStringLiteral("x = (() => { try { } catch (e) { } })()") << QStringLiteral("try { } finally { eval(x) }")
            << false << true << 1 << 1 << 1;
        QTest::newRow("generator") << QString() << QStringLiteral("try { yield 1 } catch (e) { }") << true << true << 0 << 1
                                   << 0;
        // yield is an ordinary name in a plain function that is not strict and a keyword in a
        // generator. The generator flag therefore decides how the body is parsed, and the handler
        // must be found either way.
        QTest::newRow("yield outside a generator is a name")
            << QString() << QStringLiteral("var yield = 1; try { } catch (e) { }") << false << true << 0 << 1 << 0;
        QTest::newRow("body that closes the function")
            << QString() << QStringLiteral("}); try { } catch (e) { } (function(){") << false << false << 0 << 0 << 0;
        // The parameters close one function and open another, so the pieces fit together only as
        // two. The handler in them stays without a check.
        QTest::newRow("parameters that close the function")
            << QStringLiteral("a){ try { } catch (e) { } }, function(b") << QStringLiteral("return 1") << false << false << 0
            << 0 << 0;
    }

    void functionTexts()
    {
        QFETCH(QString, parameters);
        QFETCH(QString, body);
        QFETCH(bool, generator);
        QFETCH(bool, made);
        QFETCH(int, parameterChecks);
        QFETCH(int, bodyChecks);
        QFETCH(int, bodyEvals);
        QString guardedParameters, guardedBody;
        QCOMPARE(ScriptHandlerGuard::function(parameters, body, generator, &guardedParameters, &guardedBody), made);
        QCOMPARE(checks(guardedParameters), parameterChecks);
        QCOMPARE(checks(guardedBody), bodyChecks);
        QCOMPARE(guardedBody.count(ScriptHandlerGuard::evalGuardName()), bodyEvals);
        // On refusal both outputs still have to be filled, with the texts exactly as given.
        if (!made) {
            QCOMPARE(guardedParameters, parameters);
            QCOMPARE(guardedBody, body);
        }
    }

    // In strict code a call in tail position is handed to the value function, so that the
    // engine makes no tail call; everything else, and code that is not strict, stays as it was.
    void strictTailCalls_data()
    {
        // The wrapped column counts the calls handed to the value function, as they stand in the
        // text, not how often they run.
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("wrapped");
        QTest::addColumn<QString>("result");
        QTest::newRow("not strict") << QStringLiteral("function f(n) { return n ? f(n - 1) : 'end' } f(3)") << 0
                                    << QStringLiteral("end");
        QTest::newRow("strict") << QStringLiteral("'use strict'; function f(n) { return n ? f(n - 1) : 'end' } f(3)") << 1
                                << QStringLiteral("end");
        QTest::newRow("arrow body") << QStringLiteral("'use strict'; var f = n => n ? f(n - 1) : 'end'; f(3)") << 1
                                    << QStringLiteral("end");
        // Two calls are wrapped: g(n) as the last part of the comma expression and the final g()
        // behind || and &&. The other two g() are operands whose value is still tested. The sum is
        // 0 + 0.
        QTest::newRow("comma, logical and parentheses")
            << QStringLiteral("'use strict'; function g() { return 0 }"
                              " function f(n) { if (n) return (1, g(n)); return g() || (g() && g()) } f(1) + f(0)")
            << 2 << QStringLiteral("0");
        // Both branches of f end in a call, while g and h have one call and one text each: 2 + 1 +
        // 1 wrapped calls. Those in h count although the condition never reaches f(0).
        QTest::newRow("both branches of ?:")
            << QStringLiteral("'use strict'; function f(n) { return n ? f(n - 1) : g(n) } function g(n) { return n ? 'x' : f(1) }"
                              " function h() { return true ? 'then' : f(0) } h()")
            << 4 << QStringLiteral("then");
        // The || operators group to the left, so the last operand is the text 'x' and both calls
        // are tested after they return.
        QTest::newRow("left operands are no tail calls")
            << QStringLiteral("'use strict'; function g() { return 0 } function f() { return g() || g() || 'x' } f()") << 0
            << QStringLiteral("x");
        QTest::newRow("class method") << QStringLiteral("class A { m(n) { return n ? this.m(n - 1) : 'end' } } new A().m(2)") << 1
                                      << QStringLiteral("end");
        QTest::newRow("not in tail position")
            << QStringLiteral("'use strict'; function g(x) { return 2 * x } function f() { var a = g(1); return a + g(2) } f()")
            << 0 << QStringLiteral("6");
        // The whole call o.m() is wrapped, with its object. Passing the function alone would lose
        // this, and reading v would fail in strict code.
        QTest::newRow("method call keeps its this")
            << QStringLiteral("'use strict'; var o = { v: 5, m() { return this.v } }; function f() { return o.m() } f()") << 1
            << QStringLiteral("5");
    }

    void strictTailCalls()
    {
        QFETCH(QString, program);
        QFETCH(int, wrapped);
        QFETCH(QString, result);
        const QString guarded = ScriptHandlerGuard::program(program);
        const QString call = QStringLiteral("''.") + ScriptHandlerGuard::valueName() + QLatin1Char('(');
        QCOMPARE(guarded.count(call), wrapped);
        // Each wrapped call adds the prefix and one closing parenthesis, so two calls add two of
        // both.
        QCOMPARE(guarded.size(), program.size() + wrapped * (call.size() + 1));
        QJSEngine plain;
        QCOMPARE(plain.evaluate(program).toString(), result);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), result);
    }

    // A regular expression literal too deep for the engine is replaced by a call that throws
    // when reached; the engine compiles the others as before, and lines stay.
    void deepRegExpLiterals()
    {
        // 1001 nested groups, one more than the 1000 named in the error expected below.
        const QString deep = QStringLiteral("/%1%2/g").arg(QString(1001, QLatin1Char('(')), QString(1001, QLatin1Char(')')));
        // The deep pattern stands in the text twice: behind 0 &&, where it is never reached, and
        // alone on the last line, where it is. The replacement must throw only when it runs, or b
        // would not be set.
        const QString program = QStringLiteral("var a = /(a)/.test('a');\nvar b = 0 && %1;\n%1").arg(deep);
        const QString guarded = ScriptHandlerGuard::program(program);
        QCOMPARE(guarded.count(ScriptDepthGuard::deepPatternName()), 2);
        QVERIFY(!guarded.contains(deep));
        QCOMPARE(guarded.count(QLatin1Char('\n')), 2);
        ScriptEngine engine;
        const QJSValue error = engine.run(program);
        QCOMPARE(error.toString(),
                 QStringLiteral("RangeError: RegExp: a pattern with groups 1001 deep is more than one call may compile (1000)."));
        // The same engine is used again: the first two lines ran before the error, so a is true
        // and b is 0. The shallow pattern on the first line was compiled and matched.
        QCOMPARE(engine.run(QStringLiteral("a + ' ' + b")).toString(), QStringLiteral("true 0"));
        // Escaped parentheses and those in a class do not nest.
        const QString flat = QStringLiteral("/%1[%2]/").arg(QString(1001, QLatin1Char('(')).replace(QLatin1String("("), QLatin1String("\\(")),
                                                           QString(1001, QLatin1Char('(')));
        // Both halves hold 1001 opening parentheses that open no group, so a plain count of
        // characters would wrongly refuse the pattern.
        QCOMPARE(ScriptHandlerGuard::program(flat), flat);
    }

    // Errors still name the line they happened on.
    void linesStay()
    {
        ScriptEngine engine;
        const QJSValue error = engine.run(QStringLiteral("try {\n  throw 1;\n} catch (e) {\n  null.x;\n}"));
        QVERIFY(error.isError());
        QCOMPARE(error.property(QStringLiteral("lineNumber")).toInt(), 4);
    }
};

// The class with Q_OBJECT is declared in a source file, so the code that moc generates for it has
// to be included after the class.
VANTOREL_TEST_CLASS(TestScriptHandlerGuard)
#include "tst_ScriptHandlerGuard.moc"
