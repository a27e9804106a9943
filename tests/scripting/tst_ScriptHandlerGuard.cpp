#include "common/TestMain.h"

#include "scripting/ScriptEngine.h"
#include "scripting/ScriptHandlerGuard.h"

#include <QJSEngine>
#include <QTest>

namespace {

int checks(const QString &text)
{
    return text.count(ScriptHandlerGuard::checkName() + QStringLiteral("();"));
}

} // namespace

class TestScriptHandlerGuard : public QObject
{
    Q_OBJECT

private slots:
    // Every handler block gets its check, wherever it stands, and nothing else changes: words
    // in strings, comments and regular expressions stay as they are, and the script gives what
    // it gave before.
    void everyHandlerAndNothingElse_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("handlers");
        QTest::addColumn<QString>("result");
        QTest::newRow("catch") << QStringLiteral("try { throw 1 } catch (e) { e + 1 }") << 1 << QStringLiteral("2");
        QTest::newRow("finally") << QStringLiteral("var a = []; try { a.push(1) } finally { a.push(2) } a.join()") << 1
                                 << QStringLiteral("1,2");
        QTest::newRow("catch and finally") << QStringLiteral("try { throw 1 } catch (e) { 1 } finally { 2 }") << 2
                                           << QStringLiteral("1");
        QTest::newRow("none") << QStringLiteral("1 + 2") << 0 << QStringLiteral("3");
        QTest::newRow("strings, comments, regexps")
            << QStringLiteral("var s = \"try { } catch(e) { }\"; // catch (e) {\n"
                              "/* finally { */ /catch\\(e\\)\\s*\\{/.test(s) + ' ' + 'finally {'.length")
            << 0 << QStringLiteral("true 9");
        QTest::newRow("division, then a regexp with a quote")
            << QStringLiteral("var a = 4 / 2; var r = /\"catch(e){\"/; r.source.length + a + ' catch(e){'") << 0
            << QStringLiteral("13 catch(e){");
        QTest::newRow("in a template") << QStringLiteral("`${(function(){ try { throw 'x' } catch (e) { return e } })()}!`")
                                       << 1 << QStringLiteral("x!");
        QTest::newRow("in nested templates")
            << QStringLiteral("`a${`b${(() => { try { return 1 } finally { } })()}`}`") << 1 << QStringLiteral("ab1");
        QTest::newRow("members named catch and finally")
            << QStringLiteral("var o = { catch(e) { return e * 2 }, finally: 3 }; o.catch(2) + o.finally") << 0
            << QStringLiteral("7");
        QTest::newRow("class method and getter")
            << QStringLiteral("class A { get v() { try { throw 3 } catch (e) { return e } } m() { try { return 1 } finally { } } }"
                              " var a = new A(); a.v + a.m()")
            << 2 << QStringLiteral("4");
        QTest::newRow("default parameter")
            << QStringLiteral("function f(x = (() => { try { throw 4 } catch (e) { return e } })()) { return x } f()") << 1
            << QStringLiteral("4");
        QTest::newRow("destructured binding")
            << QStringLiteral("try { throw { a: 5 } } catch ({ a }) { a }") << 1 << QStringLiteral("5");
        QTest::newRow("labels and switch")
            << QStringLiteral("out: for (var i = 0; i < 3; i++) { switch (i) { case 1: try { continue out; } finally { } } } i")
            << 1 << QStringLiteral("3");
        QTest::newRow("wide characters before") << QStringLiteral("var s = '\u00e9\u20ac\U0001F600'; try { throw s } catch (e) { e.length }")
                                                << 1 << QStringLiteral("4");
        QTest::newRow("CRLF") << QStringLiteral("try {\r\n throw 1\r\n} catch (e) {\r\n e }") << 1 << QStringLiteral("1");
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
        QCOMPARE(guarded.size(), program.size() + handlers * (ScriptHandlerGuard::checkName().size() + 3));
        QCOMPARE(guarded.count(QLatin1Char('\n')), program.count(QLatin1Char('\n')));
        QJSEngine plain;
        QCOMPARE(plain.evaluate(program).toString(), result);
        ScriptEngine engine;
        QCOMPARE(engine.run(program).toString(), result);
    }

    // Formulas become functions from their text alone; their handlers are found the same way.
    void functionBodies()
    {
        const QString body = QStringLiteral("return (\n(function(){ try { throw 1 } catch (e) { return 2 } })()\n);");
        const QString guarded = ScriptHandlerGuard::functionBody(body);
        QCOMPARE(checks(guarded), 1);
        ScriptEngine engine;
        QCOMPARE(engine.evaluate(QStringLiteral("(function(body){ return new Function(body)(); })"))
                     .call({guarded})
                     .toInt(),
                 2);
        // A body that is no body is left to the Function constructor to refuse.
        const QString broken = QStringLiteral("return 1; }); try { } catch (e) { } (function(){");
        QCOMPARE(ScriptHandlerGuard::functionBody(broken), broken);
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

VANTOREL_TEST_CLASS(TestScriptHandlerGuard)
#include "tst_ScriptHandlerGuard.moc"
