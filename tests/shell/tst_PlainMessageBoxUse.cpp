#include "common/TestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

// Every message box of the program shows its texts as written: Qt's static boxes (which take a
// name with markup for rich text) are never called, and a box made by hand is made plain
// through PlainMessageBox before it is shown.
class tst_PlainMessageBoxUse : public QObject
{
    Q_OBJECT

private slots:
    void everyMessageBoxIsPlain()
    {
        const QString root = QStringLiteral(VANTOREL_SOURCE_DIR);
        const QStringList skipped{QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("tools"),
                                  QStringLiteral("build"), QStringLiteral("cmake"), QStringLiteral("docs")};
        static const QRegularExpression staticBox(
            QStringLiteral("QMessageBox::(warning|information|critical|question|about)\\s*\\("));
        static const QRegularExpression madeBox(QStringLiteral("(new QMessageBox\\b|QMessageBox \\w+\\()"));
        QStringList found;
        int boxes = 0;
        QDirIterator it(root, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (skipped.contains(relative.section(QLatin1Char('/'), 0, 0)) || relative.startsWith(QLatin1String("build")))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                if (staticBox.match(lines.at(i)).hasMatch())
                    found << QStringLiteral("%1:%2 calls a static QMessageBox").arg(relative).arg(i + 1);
                if (!madeBox.match(lines.at(i)).hasMatch() || relative == QLatin1String("shell/PlainMessageBox.cpp"))
                    continue;
                ++boxes;
                // Made plain before it is shown: within the lines that set it up.
                bool plain = false;
                for (int j = i; j < qMin(lines.size(), i + 40) && !plain; ++j)
                    plain = lines.at(j).contains(QLatin1String("PlainMessageBox::keepPlain"));
                if (!plain)
                    found << QStringLiteral("%1:%2 shows a box not made plain").arg(relative).arg(i + 1);
            }
        }
        QVERIFY(boxes > 10);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

VANTOREL_TEST_CLASS(tst_PlainMessageBoxUse)
#include "tst_PlainMessageBoxUse.moc"
