#include "common/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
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
};

VANTOREL_TEST_CLASS(tst_Build)
#include "tst_Build.moc"
