// Any text as a news pane's file of a workspace (.feed): the workspace's check first; a file it
// takes is read, written and read again to the same pane. The files are written anew in one
// folder for every input.

#include "FuzzSupport.h"

#include "news/FeedPaneFile.h"
#include "workspace/WorkspaceFolder.h"

#include <QSettings>

namespace {

// The address is stored as a URL value, and text that is no URL has none: it reads back as no
// address, which is how the pane takes it anyway (no feed).
QUrl stored(const QUrl &url)
{
    return url.isValid() ? url : QUrl();
}

bool same(const FeedPaneFile &a, const FeedPaneFile &b)
{
    return stored(a.url) == stored(b.url) && a.position == b.position && a.size == b.size && a.toolbar == b.toolbar;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::application();
    fuzz::settle();
    // One folder for every input, its files written anew.
    static const QString folder = [] {
        const QString path = fuzz::scratch() + QStringLiteral("/workspace");
        QDir().mkpath(path);
        return path;
    }();
    const QByteArray text = fuzz::bytes(data, size);
    const QString path = folder + QStringLiteral("/004.feed");
    fuzz::check(fuzz::rewriteFile(path, text), "no scratch file");
    const QString problem = WorkspaceFolder::unreadable(path);
    if (!problem.isEmpty()) {
        fuzz::check(fuzz::readFile(path) == text, "a refused pane file was changed", problem);
        return 0;
    }
    FeedPaneFile pane;
    {
        QSettings settings(path, QSettings::IniFormat);
        pane = FeedPaneFile::read(settings, QSize(400, 300));
    }
    const QString saved = folder + QStringLiteral("/005.feed");
    // Written as into a new workspace folder.
    QFile::remove(saved);
    {
        QSettings settings(saved, QSettings::IniFormat);
        pane.write(settings);
    }
    fuzz::check(fuzz::newStamp(saved), "the pane's file has no time");
    const QString again = WorkspaceFolder::unreadable(saved);
    fuzz::check(again.isEmpty(), "the program's own pane file is refused", again);
    QSettings settings(saved, QSettings::IniFormat);
    const FeedPaneFile back = FeedPaneFile::read(settings, QSize(400, 300));
    fuzz::check(same(back, pane), "a pane file written and read again is another pane",
                [&] { return pane.url.toString() + QStringLiteral(" / ") + back.url.toString(); });
    return 0;
}
