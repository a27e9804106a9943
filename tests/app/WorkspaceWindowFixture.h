#pragma once

#include "app/VantorelMainWindow.h"
#include "shell/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTest>

// A main window on a profile whose workspaces folder and window settings are cleared before and
// after each test: the set-up of the tests that drive workspaces through a real window.
class WorkspaceWindowFixture
{
protected:
    VantorelMainWindow *window = nullptr;
    QString root;

    static VantorelMainWindow *newWindow()
    {
        auto *created = new VantorelMainWindow(nullptr);
        created->resize(1200, 800);
        created->show();
        return created;
    }

    void startWindow()
    {
        root = dataDir(QStringLiteral("workspaces"));
        QDir(root).removeRecursively();
        root = dataDir(QStringLiteral("workspaces"));
        QSettings(configFile(), QSettings::IniFormat).remove(QStringLiteral("workspace"));
        window = newWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void endWindow()
    {
        delete window;
        window = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QSettings config(configFile(), QSettings::IniFormat);
        config.remove(QStringLiteral("workspace"));
        config.remove(QStringLiteral("widgets"));
        config.remove(QStringLiteral("window"));
        QDir(root).removeRecursively();
    }
};
