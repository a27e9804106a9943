#include "common/TestMain.h"

#include "shell/ProfileLock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

// The lock of the user data folder that keeps a second run of the program off a profile.
class tst_ProfileLock : public QObject
{
    Q_OBJECT

    static QString lockPath(const QTemporaryDir &folder)
    {
        return folder.filePath(ProfileLock::fileName());
    }

private slots:
    void heldUntilReleased()
    {
        QTemporaryDir folder;
        ProfileLock first(folder.path());
        QCOMPARE(first.path(), lockPath(folder));
        QCOMPARE(first.acquire(), ProfileLock::Acquired);
        QVERIFY(first.isHeld());
        QVERIFY(QFile::exists(lockPath(folder)));

        ProfileLock second(folder.path());
        QCOMPARE(second.acquire(), ProfileLock::HeldByAnother);
        QVERIFY(!second.isHeld());
        QCOMPARE(second.holderPid(), QCoreApplication::applicationPid());

        first.release();
        QVERIFY(!QFile::exists(lockPath(folder)));
        QCOMPARE(second.acquire(), ProfileLock::Acquired);
    }

    void goesWithItsOwner()
    {
        QTemporaryDir folder;
        {
            ProfileLock lock(folder.path());
            QCOMPARE(lock.acquire(), ProfileLock::Acquired);
        }
        QVERIFY(!QFile::exists(lockPath(folder)));
    }

    // A run lasts as long as the user likes: an old lock of a live process still holds.
    void aLiveHolderIsNeverStaleByAge()
    {
        QTemporaryDir folder;
        ProfileLock first(folder.path());
        QCOMPARE(first.acquire(), ProfileLock::Acquired);
        QFile file(lockPath(folder));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime));
        file.close();
        ProfileLock second(folder.path());
        QCOMPARE(second.acquire(), ProfileLock::HeldByAnother);
        QVERIFY(first.isHeld());
    }

    // A lock left by a process that is gone is taken over.
    void aDeadHolderIsTakenOver()
    {
        QTemporaryDir folder;
        // A process that ends once its input does, and is waited for: its id is free.
        QProcess gone;
        gone.start(QStringLiteral("cat"), QStringList());
        QVERIFY(gone.waitForStarted(60000));
        const qint64 pid = gone.processId();
        QVERIFY(pid > 0);
        gone.closeWriteChannel();
        QVERIFY(gone.waitForFinished(60000));
        QFile file(lockPath(folder));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The lock file's form: process id, program, host.
        file.write(QByteArray::number(pid) + "\ncat\n" + QSysInfo::machineHostName().toLocal8Bit() + "\n");
        file.close();

        ProfileLock lock(folder.path());
        QCOMPARE(lock.acquire(), ProfileLock::Acquired);
        QCOMPARE(lock.holderPid(), QCoreApplication::applicationPid());
    }

    void aFolderThatTakesNoFileFails()
    {
        QTemporaryDir folder;
        ProfileLock lock(folder.filePath(QStringLiteral("missing/deeper")));
        QCOMPARE(lock.acquire(), ProfileLock::Failed);
        QVERIFY(!lock.isHeld());
        QCOMPARE(lock.errorString(), QStringLiteral("the folder is not there"));
        // Nothing to answer from.
        QVERIFY(!lock.answer());
    }

    // The holder answers another start from its event loop, and only from there: a holder
    // whose thread does not come back to it (a script froze it) gives no answer. Where no
    // holder listens there is nothing to weigh.
    void theHolderAnswersFromItsEventLoopOnly()
    {
        QTemporaryDir folder;
        QCOMPARE(ProfileLock::holderAnswers(folder.path(), 1000), ProfileLock::Unknown);
        ProfileLock holder(folder.path());
        QCOMPARE(holder.acquire(), ProfileLock::Acquired);
        QVERIFY(holder.answer());

        std::atomic<int> heard{-1};
        std::thread asking([&heard, &folder] { heard = ProfileLock::holderAnswers(folder.path(), 60000); });
        QTRY_VERIFY_WITH_TIMEOUT(heard >= 0, 120000);
        asking.join();
        QCOMPARE(heard.load(), int(ProfileLock::Answered));

        // Asked by the holder's own thread, which does not come back to its loop meanwhile.
        QCOMPARE(ProfileLock::holderAnswers(folder.path(), 300), ProfileLock::NoAnswer);

        holder.release();
        QCOMPARE(ProfileLock::holderAnswers(folder.path(), 1000), ProfileLock::Unknown);
        // A lock taken again answers again, over what the last one left.
        ProfileLock next(folder.path());
        QCOMPARE(next.acquire(), ProfileLock::Acquired);
        QVERIFY(next.answer());
        heard = -1;
        std::thread again([&heard, &folder] { heard = ProfileLock::holderAnswers(folder.path(), 60000); });
        QTRY_VERIFY_WITH_TIMEOUT(heard >= 0, 120000);
        again.join();
        QCOMPARE(heard.load(), int(ProfileLock::Answered));
    }
};

VANTOREL_TEST_CLASS(tst_ProfileLock)
#include "tst_ProfileLock.moc"
