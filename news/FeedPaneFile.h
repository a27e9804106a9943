#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>

class QSettings;

// The news pane's file in a workspace folder, "<folder>/<prefix>.feed" (INI): the feed's
// address ("feed/url"), the pane's place ("window/pos", "window/size") and whether the
// tool bar shows ("toolbar").
struct FeedPaneFile {
    QUrl url;
    QPoint position;
    QSize size;
    bool toolbar = true;

    static QString fileName(const QString &workspacePath, const QString &prefix);

    void write(QSettings &settings) const;
    // Missing keys give an empty address, 0,0, defaultSize and a shown tool bar.
    static FeedPaneFile read(QSettings &settings, const QSize &defaultSize);
};
