#include "scripting/ScriptHandlerGuard.h"

#include <private/qqmljsast_p.h>
#include <private/qqmljsastvisitor_p.h>
#include <private/qqmljsengine_p.h>
#include <private/qqmljslexer_p.h>
#include <private/qqmljsparser_p.h>

#include <QVector>

#include <algorithm>

namespace {

using namespace QQmlJS;

// Collects the opening braces of the handler blocks, in the parser of the engine itself, so
// that strings, comments, regular expressions and templates are told apart exactly as when the
// script runs.
class HandlerBlocks : public AST::Visitor
{
public:
    QVector<int> braces;
    bool tooDeep = false;

    bool visit(AST::Catch *node) override
    {
        if (node->statement)
            braces.append(int(node->statement->lbraceToken.offset));
        return true;
    }
    bool visit(AST::Finally *node) override
    {
        if (node->statement)
            braces.append(int(node->statement->lbraceToken.offset));
        return true;
    }
    // The parser's own walk does not enter the expressions of a template.
    bool visit(AST::TemplateLiteral *node) override
    {
        for (AST::TemplateLiteral *part = node; part; part = part->next)
            if (part->expression)
                part->expression->accept(this);
        return false;
    }
    void throwRecursionDepthError() override { tooDeep = true; }
};

bool mayHaveHandlers(const QString &text)
{
    return text.contains(QLatin1String("catch")) || text.contains(QLatin1String("finally"));
}

} // namespace

QString ScriptHandlerGuard::checkName()
{
    return QStringLiteral("__vantorelCheck");
}

QString ScriptHandlerGuard::program(const QString &source)
{
    if (!mayHaveHandlers(source))
        return source;
    const QString result = guarded(source, false, 0, source.size());
    return result.isNull() ? source : result;
}

QString ScriptHandlerGuard::functionBody(const QString &body)
{
    if (!mayHaveHandlers(body))
        return body;
    // One function expression, as the Function constructor requires: a body that closes it
    // early does not parse.
    const QString prefix = QStringLiteral("(function(){");
    const QString result = guarded(prefix + body + QStringLiteral("\n})"), true, prefix.size(), body.size());
    return result.isNull() ? body : result;
}

QString ScriptHandlerGuard::guarded(const QString &parsed, bool expression, int from, int length)
{
    Engine engine;
    engine.setCode(parsed);
    Lexer lexer(&engine);
    lexer.setCode(parsed, 1, false);
    Parser parser(&engine);
    if (!(expression ? parser.parseExpression() : parser.parseProgram()) || !parser.rootNode())
        return QString();
    HandlerBlocks blocks;
    parser.rootNode()->accept(&blocks);
    if (blocks.tooDeep)
        return QString();
    std::sort(blocks.braces.begin(), blocks.braces.end());
    blocks.braces.erase(std::unique(blocks.braces.begin(), blocks.braces.end()), blocks.braces.end());

    const QString check = checkName() + QStringLiteral("();");
    QString text = parsed.mid(from, length);
    for (auto it = blocks.braces.crbegin(); it != blocks.braces.crend(); ++it) {
        const int at = *it + 1 - from;
        if (at > 0 && at <= text.size())
            text.insert(at, check);
    }
    return text;
}
