/*
 * Works Options dialogs through their widgets and then looks at where the edits end up: the
 * application's settings object, the config file, the plate file and notices left on a window.
 * These outlive a single test, so init notes four settings for cleanup to put back, and both clear
 * the proxy group and the plate. Several tests open a second dialog to see what was really stored.
 * The plate tests first place a picture, or a folder that is in the way, and then accept, apply or
 * reject.
 */
#include "common/FileBytes.h"
#include "common/ModalAnswer.h"
#include "common/TestMain.h"

#include "app/OptionDialog.h"
#include "shell/RemovalNotice.h"
#include "app/VantorelApplication.h"
#include "app/VantorelSettings.h"
#include "session/StoredPassword.h"
#include "shell/Folders.h"
#include "workspace/ConfigLocaleWidget.h"
#include "workspace/ConfigProxyWidget.h"
#include "workspace/DataRangeSettingsPage.h"
#include "workspace/IdentityPlate.h"

#include "ui_ConfigProxyWidget.h"
#include "ui_OptionDialog.h"

#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

// The Options window on a temporary config.ini: OK, Apply and Cancel, the proxy group, the
// data range and the identity plate.
class tst_OptionDialog : public QObject
{
    Q_OBJECT

private:
    // The settings belong to the application, not to a dialog, so a value changed in one test is
    // still there in the next unless cleanup puts it back.
    VantorelSettings *settings() { return VantorelApplication::instance()->globalSettings(); }
    QByteArray configBytes()
    {
        // The raw bytes are read so that a test can search all of the file, whatever the key. A
        // file that cannot be opened gives an empty array, the same as an empty file.
        QFile file(configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The values that tests change through the dialog, as they were before the test. A test that
    // stores a further setting needs a member here and a line in both init and cleanup.
    struct Saved
    {
        bool autosave;
        int interval;
        ushort port;
        int minuteBars;
    } saved{};

private slots:
    void init()
    {
        // The values follow the order of the members in Saved.
        saved = {settings()->autosave(), settings()->saveInterval(), settings()->priceStreamServerPort(),
                 settings()->quotesCount(hvdata::marketdata::Minute)};
        // The temporary QSettings writes the removal out when it is destroyed at the end of the
        // statement, so a dialog opened by the test finds no proxy stored.
        QSettings(configFile(), QSettings::IniFormat).remove(QStringLiteral("proxy"));
        QFile::remove(IdentityPlate::filePath());
    }
    void cleanup()
    {
        settings()->setAutosave(saved.autosave);
        settings()->setSaveInterval(saved.interval);
        settings()->setPriceStreamServerPort(saved.port);
        settings()->setQuotesCount(hvdata::marketdata::Minute, saved.minuteBars);
        QSettings(configFile(), QSettings::IniFormat).remove(QStringLiteral("proxy"));
        // This removes a plate that is a file and does nothing without one. It cannot remove a
        // folder, so a test that puts a folder at this path has to clear it itself.
        QFile::remove(IdentityPlate::filePath());
    }

    void okWritesTheProxyGroupWithoutAClearPassword()
    {
        OptionDialog dialog;
        Ui::ConfigProxyWidget *proxy = dialog.proxy()->form();
        // Without a stored group the dialog starts with no proxy: the fields are disabled and no
        // proxy type is chosen, hence index -1.
        QCOMPARE(proxy->noProxy->isChecked(), true);
        QVERIFY(!proxy->groupBox->isEnabled());
        QCOMPARE(proxy->proxyType->currentIndex(), -1);
        proxy->userProxy->setChecked(true);
        // Entry 1 of the list is stored as protocol 3, and the choice of userProxy as proxyType 2;
        // the stored numbers are neither the index nor the position of the button.
        proxy->proxyType->setCurrentIndex(1);
        proxy->hostName->setText(QStringLiteral("proxy.local"));
        // The highest port 16 bits can hold; a lower limit in the field or a signed 16-bit value
        // on the way would change it.
        proxy->port->setValue(65535);
        proxy->authentication->setChecked(true);
        proxy->user->setText(QStringLiteral("bob"));
        proxy->password->setText(QStringLiteral("s3cret-Pass"));
        dialog.accept();

        const QByteArray bytes = configBytes();
        // The whole file is searched, so the clear password would be found under any key, not just
        // under "password".
        QVERIFY(!bytes.contains("s3cret-Pass"));
        QSettings config(configFile(), QSettings::IniFormat);
        config.beginGroup(QStringLiteral("proxy"));
        QCOMPARE(config.value("proxyType").toInt(), 2);
        QCOMPARE(config.value("proxyProtocol").toInt(), 3);
        QCOMPARE(config.value("hostName").toString(), QStringLiteral("proxy.local"));
        QCOMPARE(config.value("port").toUInt(), 65535u);
        QCOMPARE(config.value("user").toString(), QStringLiteral("bob"));
        // An absent password is caught here first, so a failure below means that the stored form
        // does not decrypt to what was typed.
        const QByteArray stored = config.value("password").toString().toLatin1();
        QVERIFY(!stored.isEmpty());
        QCOMPARE(haverlund::brokerconnect::decryptStoredPassword(stored), QByteArray("s3cret-Pass"));

        // Read back by the next dialog: the port and password come back as typed.
        OptionDialog again;
        QCOMPARE(again.proxy()->form()->port->value(), 65535);
        QCOMPARE(again.proxy()->form()->password->text(), QStringLiteral("s3cret-Pass"));
        QVERIFY(again.proxy()->form()->userProxy->isChecked());
    }

    void systemProxyIsAChoice()
    {
        // Has to be written before the dialog is made, which takes its choices from the file.
        QSettings(configFile(), QSettings::IniFormat).setValue("proxy/proxyType", 1);
        OptionDialog dialog;
        QVERIFY(dialog.proxy()->form()->systemProxy->isChecked());
        QVERIFY(dialog.proxy()->form()->systemProxy->isEnabled());
        dialog.accept();
        // OK without an edit must give back the 1, not turn the system's proxy into none (0) or a
        // typed one (2).
        QCOMPARE(QSettings(configFile(), QSettings::IniFormat).value("proxy/proxyType").toInt(), 1);
    }

    void applyKeepsTheDialogAndCancelDropsEdits()
    {
        OptionDialog dialog;
        dialog.show();
        Ui::OptionDialog *ui = dialog.form();
        ui->autosave->setChecked(true);
        ui->saveInterval->setValue(7);
        dialog.dataRange()->spinBox(hvdata::marketdata::Minute)->setValue(123);
        // Apply stores the edits at once and leaves the dialog open; the 7 and the 123 are now
        // what a later Cancel goes back to.
        ui->buttonBox->button(QDialogButtonBox::Apply)->click();
        QVERIFY(dialog.isVisible());
        QCOMPARE(settings()->saveInterval(), 7);
        QCOMPARE(settings()->quotesCount(hvdata::marketdata::Minute), 123);

        ui->saveInterval->setValue(9);
        ui->priceStreamServerPort->setValue(65535);
        dialog.reject();
        QCOMPARE(settings()->saveInterval(), 7);
        // The second half allows for a configuration whose port was 65535 before the test, where
        // the value says nothing about the dropped edit.
        QVERIFY(settings()->priceStreamServerPort() != 65535 || saved.port == 65535);
        // The field itself goes back from 9 to 7 too, so the same dialog shown again does not
        // offer the dropped edit.
        QCOMPARE(ui->saveInterval->value(), 7);
    }

    void portKeeps65535()
    {
        OptionDialog dialog;
        dialog.form()->priceStreamServerPort->setValue(65535);
        dialog.accept();
        // The setting is a 16-bit unsigned number, so this is its last value; one more would wrap
        // to 0.
        QCOMPARE(int(settings()->priceStreamServerPort()), 65535);
    }

    // A port in config.ini that is none is not used: Options shows the port used and why, as
    // the log does when the API starts.
    void portOutOfRangeIsSaid_data()
    {
        // The value is raw text, so that a word can be tried as well as a number. `said` tells
        // whether a notice is expected; 0 counts as no port.
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("said");
        QTest::newRow("above the ports") << QByteArray("70000") << true;
        QTest::newRow("below the ports") << QByteArray("-1") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("a word") << QByteArray("http") << true;
        QTest::newRow("a port") << QByteArray("5011") << false;
    }
    void portOutOfRangeIsSaid()
    {
        QFETCH(QByteArray, written);
        QFETCH(bool, said);
        const QByteArray before = configBytes();
        // Puts the old bytes back and has the application read them again; with the file alone
        // restored, later tests would still run with this row's port.
        const auto restore = qScopeGuard([this, before] {
            QFile file(configFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(before);
            file.close();
            VantorelApplication::instance()->readSettings();
        });
        {
            // The file is closed at the end of this block, so the bytes are on disk before
            // readSettings looks for them.
            QFile file(configFile());
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // QSettings writes the slash within a key as a backslash in an ini file, so this line
            // is the key StreamingAPI/Server/Port.
            file.write("[StreamingAPI]\nServer\\Port=" + written + "\n");
        }
        VantorelApplication *app = VantorelApplication::instance();
        app->readSettings();
        const QString notice = app->priceStreamServerPortNotice();
        OptionDialog dialog;
        dialog.show();
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("portNotice"));
        QVERIFY(label);
        if (!said) {
            QVERIFY2(notice.isEmpty(), qPrintable(notice));
            // isHidden asks about the label itself. isVisible would also be false for a label on a
            // page that is not in front, so it could not tell the two apart.
            QVERIFY(label->isHidden());
            QCOMPARE(dialog.form()->priceStreamServerPort->value(), written.toInt());
            return;
        }
        // The notice must quote what the file says and name the port used instead: for "70000",
        // both that text and "port 5000".
        QVERIFY2(notice.contains(QString::fromLatin1(written)) && notice.contains(QLatin1String("port 5000")),
                 qPrintable(notice));
        QCOMPARE(dialog.form()->priceStreamServerPort->value(), 5000);
        // On its page, shown once the page is.
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), notice);
        // The notice repeats whatever stands in the file, so it must not be read as markup.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void applyWithoutChangesEmitsNothing()
    {
        OptionDialog dialog;
        // The spies are made after the dialog, so what its construction may emit is not counted;
        // only Apply is.
        QSignalSpy autosave(settings(), &VantorelSettings::autosaveChanged);
        QSignalSpy interval(settings(), &VantorelSettings::saveIntervalChanged);
        QSignalSpy port(settings(), &VantorelSettings::priceStreamServerPortChanged);
        dialog.form()->buttonBox->button(QDialogButtonBox::Apply)->click();
        QCOMPARE(autosave.count() + interval.count() + port.count(), 0);
    }

    void identityPlateTakesOnlyImagesThatLoad()
    {
        QTemporaryDir dir;
        // The suffix promises a picture and the content is text, so the name alone must not be
        // enough to accept it.
        const QString text = dir.path() + "/notes.png";
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not an image");
        file.close();
        OptionDialog dialog;
        dialog.setPendingIdentityPlate(text);
        QCOMPARE(dialog.form()->identityPlatePreview->text(), QStringLiteral("Could not load image 'notes.png'"));
        // The file that could not be loaded must not become the plate, even when the dialog is
        // accepted with it.
        dialog.accept();
        QVERIFY(!QFile::exists(IdentityPlate::filePath()));

        const QString picture = dir.path() + "/plate.png";
        QImage image(1000, 200, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(picture));
        OptionDialog second;
        second.setPendingIdentityPlate(picture);
        // An empty text means that the preview holds no error message, as it did for the first
        // file.
        QVERIFY(second.form()->identityPlatePreview->text().isEmpty());
        second.accept();
        QVERIFY(QFile::exists(IdentityPlate::filePath()));
    }

    // The plate chosen again as the new plate stays the plate.
    void choosingThePlateItselfKeepsIt()
    {
        QImage image(300, 80, QImage::Format_ARGB32);
        image.fill(Qt::darkGreen);
        QVERIFY(image.save(IdentityPlate::filePath()));
        const QByteArray before = bytesOf(IdentityPlate::filePath());
        QVERIFY(!before.isEmpty());
        OptionDialog dialog;
        // Source and target are one file here: a replacement that cleared the target before
        // copying would lose the picture.
        dialog.setPendingIdentityPlate(IdentityPlate::filePath());
        dialog.accept();
        QCOMPARE(bytesOf(IdentityPlate::filePath()), before);
        // A staging file left behind would show that a copy was begun and not finished.
        QVERIFY(!QFile::exists(IdentityPlate::stagingFilePath()));
        // Apply on a dialog opened on it does the same.
        OptionDialog again;
        again.setPendingIdentityPlate(IdentityPlate::filePath());
        again.form()->buttonBox->button(QDialogButtonBox::Apply)->click();
        QCOMPARE(bytesOf(IdentityPlate::filePath()), before);
    }

    // A copy that fails (here its staging name is taken by a folder, which stops any user)
    // leaves the old plate as it was; once the copy can be made, the new image replaces it.
    void failedCopyKeepsTheOldPlate()
    {
        // The old plate and the new picture differ in colour and size, so their bytes and pixels
        // show which of the two is in place.
        QImage old(300, 80, QImage::Format_ARGB32);
        old.fill(Qt::darkGreen);
        QVERIFY(old.save(IdentityPlate::filePath()));
        const QByteArray before = bytesOf(IdentityPlate::filePath());
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("new.png"));
        QImage fresh(120, 40, QImage::Format_ARGB32);
        fresh.fill(Qt::blue);
        QVERIFY(fresh.save(picture));
        // The guard below clears this folder if a check returns early; at the normal end it finds
        // nothing left and does no harm.
        QVERIFY(QDir().mkpath(IdentityPlate::stagingFilePath() + QStringLiteral("/in-the-way")));
        const auto unblock = qScopeGuard([] { QDir(IdentityPlate::stagingFilePath()).removeRecursively(); });

        OptionDialog dialog;
        dialog.setPendingIdentityPlate(picture);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("identity plate was not replaced")));
        dialog.accept();
        QCOMPARE(bytesOf(IdentityPlate::filePath()), before);
        // Beside the equal bytes, the file must still load as the green picture; the point (5, 5)
        // lies within both pictures.
        QCOMPARE(IdentityPlate::load(IdentityPlate::filePath()).pixelColor(5, 5), QColor(Qt::darkGreen));
        // The user is told, with the reason.
        auto *told = dialog.findChild<QMessageBox *>(QStringLiteral("optionsNotSaved"));
        QVERIFY(told);
        QVERIFY(told->isVisible());
        QVERIFY2(told->text().contains(QStringLiteral("identity plate was not replaced"))
                     && told->text().contains(QDir::toNativeSeparators(IdentityPlate::stagingFilePath())),
                 qPrintable(told->text()));
        told->close();

        QVERIFY(QDir(IdentityPlate::stagingFilePath()).removeRecursively());
        OptionDialog second;
        second.setPendingIdentityPlate(picture);
        second.accept();
        // The bytes equal those of the chosen file, so the plate is a plain copy and not the
        // picture scaled or encoded anew.
        QCOMPARE(bytesOf(IdentityPlate::filePath()), bytesOf(picture));
        QVERIFY(!QFile::exists(IdentityPlate::stagingFilePath()));
    }

    // Restore Default takes the plate, whatever is at its name (here a folder with a file in it),
    // on Apply, to where it can come back, and says where on the dialog with Undo; Undo puts it
    // back.
    void restoreDefaultTakesThePlateWhereItCanComeBack()
    {
        QVERIFY(QDir().mkpath(IdentityPlate::filePath() + QStringLiteral("/in-the-way")));
        // cleanup removes a file and not a folder, so without this guard the folder would stay at
        // the plate's path for the following tests.
        const auto unblock = qScopeGuard([] { QDir(IdentityPlate::filePath()).removeRecursively(); });
        OptionDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // value(0) gives null for an empty menu, which the next check reports.
        QAction *restore = dialog.form()->identityPlatePreview->menu()->actions().value(0);
        QVERIFY(restore);
        QCOMPARE(restore->text(), QStringLiteral("Restore Default"));
        restore->trigger();
        // Choosing the action just marks the edit: the folder is still in place and no notice
        // exists until Apply.
        QVERIFY(dialog.restoreDefaultPending());
        QVERIFY(QFileInfo(IdentityPlate::filePath() + QStringLiteral("/in-the-way")).isDir());
        QVERIFY(!dialog.findChild<RemovalNotice *>());
        dialog.form()->buttonBox->button(QDialogButtonBox::Apply)->click();
        QVERIFY(!dialog.restoreDefaultPending());
        QVERIFY(!QFileInfo::exists(IdentityPlate::filePath()));
        auto *notice = dialog.findChild<RemovalNotice *>();
        QVERIFY(notice);
        QCOMPARE(notice->count(), 1);
        // Undo has to bring back the folder with its content, which a removal for good could not
        // do.
        QVERIFY(notice->undoLast());
        QVERIFY(QFileInfo(IdentityPlate::filePath() + QStringLiteral("/in-the-way")).isDir());

        // A plate that is a picture goes the same way.
        QVERIFY(QDir(IdentityPlate::filePath()).removeRecursively());
        QImage plate(30, 10, QImage::Format_ARGB32);
        plate.fill(Qt::red);
        QVERIFY(plate.save(IdentityPlate::filePath()));
        // The same dialog is used again: Apply ended the first request, so the action has to be
        // able to start another.
        restore->trigger();
        QVERIFY(QFileInfo::exists(IdentityPlate::filePath()));
        dialog.form()->buttonBox->button(QDialogButtonBox::Apply)->click();
        QVERIFY(!QFileInfo::exists(IdentityPlate::filePath()));
    }

    // Restore Default is an edit like the others: Cancel keeps the plate and shows nothing
    // removed; OK takes it, and the window that opened Options says where, with Undo, as the
    // dialog closes.
    void restoreDefaultWaitsForOkAndCancelKeepsThePlate_data()
    {
        // The test looks at how these texts begin and end: "Cancel" at the start picks the button,
        // "picture" at the end adds the chosen file. A renamed row must keep to that.
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("OK") << "OK";
        QTest::newRow("Cancel after a picture was chosen") << "Cancel, picture";
    }
    void restoreDefaultWaitsForOkAndCancelKeepsThePlate()
    {
        QFETCH(QString, button);
        QImage plate(30, 10, QImage::Format_ARGB32);
        plate.fill(Qt::darkGreen);
        QVERIFY(plate.save(IdentityPlate::filePath()));
        const QByteArray before = bytesOf(IdentityPlate::filePath());
        // The notice has to outlive the dialog, so it is looked for on this window.
        QMainWindow opener;
        opener.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opener));
        // Made with new because WA_DeleteOnClose deletes the dialog when it closes; on the stack
        // it would be destroyed twice. The QPointer turns null once that has happened.
        auto *dialog = new OptionDialog(&opener);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<OptionDialog> alive(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTemporaryDir dir;
        // A picture is chosen before Restore Default, so two edits of the plate are pending in
        // turn and Cancel must drop both.
        if (button.endsWith("picture")) {
            QImage other(20, 20, QImage::Format_ARGB32);
            other.fill(Qt::blue);
            QVERIFY(other.save(dir.path() + "/other.png"));
            dialog->setPendingIdentityPlate(dir.path() + "/other.png");
        }
        dialog->form()->identityPlatePreview->menu()->actions().value(0)->trigger();
        QVERIFY(dialog->restoreDefaultPending());
        QCOMPARE(bytesOf(IdentityPlate::filePath()), before);
        if (button.startsWith("Cancel")) {
            dialog->form()->buttonBox->button(QDialogButtonBox::Cancel)->click();
            // The deletion is carried out by the event loop, which the retries of this check keep
            // running.
            QTRY_VERIFY(alive.isNull());
            QCOMPARE(bytesOf(IdentityPlate::filePath()), before);
            QVERIFY(!opener.findChild<RemovalNotice *>());
            // Opened again, it shows the plate the user has.
            OptionDialog again;
            QVERIFY(!again.restoreDefaultPending());
            // No error text: the plate still loads after the cancelled edit.
            QVERIFY(again.form()->identityPlatePreview->text().isEmpty());
            return;
        }
        dialog->form()->buttonBox->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY(alive.isNull());
        QVERIFY(!QFileInfo::exists(IdentityPlate::filePath()));
        auto *notice = opener.findChild<RemovalNotice *>();
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY2(notice->text().startsWith(QStringLiteral("\"%1\" was moved to ")
                                               .arg(QFileInfo(IdentityPlate::filePath()).fileName())),
                 qPrintable(notice->text()));
        // The bytes are compared, so Undo must return the very file and not merely a plate that
        // looks the same.
        notice->undoButton()->click();
        QCOMPARE(bytesOf(IdentityPlate::filePath()), before);
    }

    void cancelDropsTheLocaleChoiceWithoutRebuildingTheList()
    {
        OptionDialog dialog;
        QComboBox *box = dialog.localePage()->findChild<QComboBox *>(QStringLiteral("comboBoxLocale"));
        QVERIFY(box);
        const int stored = box->currentIndex();
        const int count = box->count();
        // Picks an entry that differs from the stored one: 2 when 1 is stored, otherwise 1. If
        // both were the same, Cancel would have nothing to drop.
        box->setCurrentIndex(stored == 1 ? 2 : 1);
        // Clearing and refilling the list would show up as a reset or as removed rows. An
        // unchanged count alone would not reveal it, since a refilled list has as many entries.
        QSignalSpy reset(box->model(), &QAbstractItemModel::modelReset);
        QSignalSpy removed(box->model(), &QAbstractItemModel::rowsRemoved);
        dialog.reject();
        QCOMPARE(reset.count() + removed.count(), 0);
        QCOMPARE(box->count(), count);
        QCOMPARE(box->currentIndex(), stored);
    }

    void localeRoundTrip()
    {
        OptionDialog dialog;
        ConfigLocaleWidget *page = dialog.localePage();
        page->readSettings(QStringLiteral("de-CH"));
        // Compared with Qt's own name for German in Switzerland, so the result may be spelled as
        // Qt spells it and need not repeat the input.
        QCOMPARE(page->writeSettings(), QLocale(QLocale::German, QLocale::Switzerland).bcp47Name());
        // No locale is a setting of its own and must come back as such, not as the name of the
        // locale read before.
        page->readSettings(QString());
        QCOMPARE(page->writeSettings(), QString());
    }
};

VANTOREL_TEST_CLASS(tst_OptionDialog)
#include "tst_OptionDialog.moc"
