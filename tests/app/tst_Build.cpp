#include "common/TestMain.h"

#include "app/AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs a program to its end; its output, or a null array when it failed.
QByteArray run(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
                 process.readAll().constData());
        return QByteArray();
    }
    QByteArray output = process.readAll();
    return output.isNull() ? QByteArray("") : output;
}

struct BuildIdentifier {
    QString revision;
    QString kind;
};

// What configuring a build of the sources in source (built in binary) takes as its identifier.
BuildIdentifier buildIdentifier(const QString &source, const QString &binary = QString())
{
    QStringList arguments{QStringLiteral("-DSOURCE_DIR=") + source};
    if (!binary.isEmpty())
        arguments << QStringLiteral("-DBINARY_DIR=") + binary;
    arguments << QStringLiteral("-P") << QStringLiteral(VANTOREL_SOURCE_DIR "/cmake/BuildRevision.cmake");
    const QList<QByteArray> words = run(QStringLiteral(VANTOREL_CMAKE_COMMAND), arguments).trimmed().split(' ');
    if (words.size() != 2)
        return {};
    return {QString::fromLatin1(words.at(0)), QString::fromLatin1(words.at(1))};
}

bool isFortyHexDigits(const QString &text)
{
    return QRegularExpression(QStringLiteral("^[0-9a-f]{40}$")).match(text).hasMatch();
}

// git, when the project's sources are a git checkout of their own; empty otherwise.
QString gitOfTheSources()
{
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty())
        return QString();
    const QString sources = QStringLiteral(VANTOREL_SOURCE_DIR);
    const QString top = QString::fromLocal8Bit(
        run(git, {QStringLiteral("rev-parse"), QStringLiteral("--show-toplevel")}, sources).trimmed());
    const bool own = !top.isEmpty() && QFileInfo(top).canonicalFilePath() == QFileInfo(sources).canonicalFilePath();
    return own ? git : QString();
}

} // namespace

// The build's own requirements, checked by configuring the project.
class tst_Build : public QObject
{
    Q_OBJECT

private slots:
    // A Qt older than the code needs stops the configuration with a word about the version,
    // rather than failing later in the middle of the compilation.
    void configureRefusesAQtTooOld()
    {
        QTemporaryDir folder(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("build-XXXXXX")));
        // A root of its own, the only place packages are looked for.
        const QString root = folder.filePath(QStringLiteral("root"));
        const QString qt = root + QStringLiteral("/usr/lib/cmake/Qt5");
        QVERIFY(QDir().mkpath(qt));
        // A Qt 5.13 that has everything the project asks for, as far as the version check goes.
        writeFile(qt + QStringLiteral("/Qt5Config.cmake"), "set(Qt5_FOUND TRUE)\n");
        writeFile(qt + QStringLiteral("/Qt5ConfigVersion.cmake"),
                  "set(PACKAGE_VERSION 5.13.2)\n"
                  "if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)\n"
                  "  set(PACKAGE_VERSION_COMPATIBLE FALSE)\n"
                  "else()\n"
                  "  set(PACKAGE_VERSION_COMPATIBLE TRUE)\n"
                  "endif()\n");
        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(VANTOREL_CMAKE_COMMAND),
                    {QStringLiteral("-S"), QStringLiteral(VANTOREL_SOURCE_DIR), QStringLiteral("-B"),
                     folder.filePath(QStringLiteral("build")), QStringLiteral("-DCMAKE_FIND_ROOT_PATH=") + root,
                     QStringLiteral("-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY"),
                     QStringLiteral("-DVANTOREL_BUILD_TESTS=OFF"), QStringLiteral("-DVANTOREL_BUILD_BENCH=OFF")});
        QVERIFY(cmake.waitForFinished(300000));
        const QByteArray output = cmake.readAll();
        QVERIFY2(cmake.exitCode() != 0, output.constData());
        QVERIFY2(output.contains("requested version \"5.14\""), output.constData());
        QVERIFY2(output.contains("5.13.2"), output.constData());
    }

    // The program carries the identifier its build was configured with.
    void theProgramHasItsBuildIdentifier()
    {
        const QString revision = QString::fromLatin1(AppInfo::buildRevision);
        QVERIFY2(isFortyHexDigits(revision), qPrintable(revision));
    }

    // Built from a git checkout, the identifier is the commit.
    void aCheckoutIsIdentifiedByItsCommit()
    {
        const QString git = gitOfTheSources();
        if (git.isEmpty())
            QSKIP("The sources are not a git checkout");
        const QString sources = QStringLiteral(VANTOREL_SOURCE_DIR);
        const QByteArray head = run(git, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, sources).trimmed();
        const BuildIdentifier identifier = buildIdentifier(sources);
        QCOMPARE(identifier.kind, QStringLiteral("commit"));
        QCOMPARE(identifier.revision, QString::fromLatin1(head));
    }

    // Sources exported from git, as a source archive holds them, are identified by a digest of
    // their files: 40 hexadecimal digits wherever they are unpacked, also inside some other
    // checkout, whatever build folders lie among them, and another one when a file changes.
    void anExportedTreeIsIdentifiedByItsFiles()
    {
        const QString git = gitOfTheSources();
        const QString tar = QStandardPaths::findExecutable(QStringLiteral("tar"));
        if (git.isEmpty() || tar.isEmpty())
            QSKIP("Exporting the sources needs git, a checkout and tar");
        QTemporaryDir scratch(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("export-XXXXXX")));
        const QString archive = scratch.filePath(QStringLiteral("sources.tar"));
        QVERIFY(!run(git, {QStringLiteral("archive"), QStringLiteral("-o"), archive, QStringLiteral("HEAD")},
                     QStringLiteral(VANTOREL_SOURCE_DIR))
                     .isNull());
        auto unpack = [&](const QString &folder) {
            return QDir().mkpath(folder) &&
                   !run(tar, {QStringLiteral("-xf"), archive, QStringLiteral("-C"), folder}).isNull();
        };

        const QString tree = scratch.filePath(QStringLiteral("vantorel-3.8.12"));
        QVERIFY(unpack(tree));
        const BuildIdentifier identifier = buildIdentifier(tree);
        QCOMPARE(identifier.kind, QStringLiteral("tree"));
        QVERIFY2(isFortyHexDigits(identifier.revision), qPrintable(identifier.revision));

        // Unpacked inside another repository: still the files, not that repository's commit.
        const QString outer = scratch.filePath(QStringLiteral("other checkout"));
        QVERIFY(QDir().mkpath(outer));
        QVERIFY(!run(git, {QStringLiteral("init"), QStringLiteral("-q")}, outer).isNull());
        const QStringList commit{QStringLiteral("-c"), QStringLiteral("user.name=Build test"),
                                 QStringLiteral("-c"), QStringLiteral("user.email=build@test.invalid"),
                                 QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                                 QStringLiteral("-m"), QStringLiteral("outer")};
        QVERIFY(!run(git, commit, outer).isNull());
        const QString nested = outer + QStringLiteral("/vendor/vantorel");
        QVERIFY(unpack(nested));
        const BuildIdentifier inside = buildIdentifier(nested);
        QCOMPARE(inside.kind, QStringLiteral("tree"));
        QCOMPARE(inside.revision, identifier.revision);

        // The build folder being configured and any other one are not sources.
        for (const QString &file : {QStringLiteral("/build/CMakeCache.txt"), QStringLiteral("/build/app/moc_x.cpp"),
                                    QStringLiteral("/out/bin/vantorel")}) {
            QVERIFY(QDir().mkpath(QFileInfo(tree + file).path()));
            writeFile(tree + file, "generated\n");
        }
        QCOMPARE(buildIdentifier(tree, tree + QStringLiteral("/out")).revision, identifier.revision);

        QFile readme(tree + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::Append));
        readme.write("\n");
        readme.close();
        const BuildIdentifier changed = buildIdentifier(tree, tree + QStringLiteral("/out"));
        QVERIFY2(isFortyHexDigits(changed.revision), qPrintable(changed.revision));
        QVERIFY(changed.revision != identifier.revision);
    }

    // The digest is of the files' names as well as their contents: a file renamed or moved with
    // the same content, or two files that swap names, give another identifier; put back, the
    // tree has its first identifier again.
    void renamingAFileChangesTheIdentifier_data()
    {
        QTest::addColumn<QStringList>("moves"); // from, to, from, to, ...
        QTest::newRow("renamed in its folder") << QStringList{"docs/guide.md", "docs/guide.txt"};
        QTest::newRow("moved to another folder") << QStringList{"docs/guide.md", "app/guide.md"};
        QTest::newRow("case of a letter") << QStringList{"README.md", "ReadMe.md"};
        QTest::newRow("two files swap names")
            << QStringList{"app/a.cpp", "app/swap.tmp", "app/b.cpp", "app/a.cpp", "app/swap.tmp", "app/b.cpp"};
    }
    void renamingAFileChangesTheIdentifier()
    {
        QFETCH(QStringList, moves);
        QTemporaryDir scratch(QDir(vantorel::test::scratchDir()).filePath(QStringLiteral("tree-XXXXXX")));
        const QString tree = scratch.filePath(QStringLiteral("vantorel-3.8.12"));
        const QList<QPair<QString, QByteArray>> files{{"CMakeLists.txt", "project(vantorel)\n"},
                                                      {"README.md", "# Vantorel\n"},
                                                      {"app/a.cpp", "int a;\n"},
                                                      {"app/b.cpp", "int b;\n"},
                                                      {"docs/guide.md", "Guide\n"}};
        for (const auto &file : files) {
            QVERIFY(QDir().mkpath(QFileInfo(tree + QLatin1Char('/') + file.first).path()));
            writeFile(tree + QLatin1Char('/') + file.first, file.second);
        }
        const BuildIdentifier before = buildIdentifier(tree);
        QCOMPARE(before.kind, QStringLiteral("tree"));
        QVERIFY2(isFortyHexDigits(before.revision), qPrintable(before.revision));

        auto move = [&](const QString &from, const QString &to) {
            return QFile::rename(tree + QLatin1Char('/') + from, tree + QLatin1Char('/') + to);
        };
        for (int i = 0; i + 1 < moves.size(); i += 2)
            QVERIFY(move(moves.at(i), moves.at(i + 1)));
        const BuildIdentifier after = buildIdentifier(tree);
        QVERIFY2(isFortyHexDigits(after.revision), qPrintable(after.revision));
        QVERIFY(after.revision != before.revision);

        for (int i = moves.size() - 2; i >= 0; i -= 2)
            QVERIFY(move(moves.at(i + 1), moves.at(i)));
        QCOMPARE(buildIdentifier(tree).revision, before.revision);
    }
};

VANTOREL_TEST_CLASS(tst_Build)
#include "tst_Build.moc"
