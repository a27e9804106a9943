#include "news/FeedPaneFile.h"

#include <QSettings>

namespace {

// The address in the form it is written in: text read tolerantly keeps a second '#' as it is,
// while the stored value holds it as "%23", another address to QUrl, so the pane's address
// would change at its first save.
QUrl asStored(const QUrl &url)
{
    if (!url.isValid())
        return url;
    const QUrl encoded = QUrl::fromEncoded(url.toEncoded());
    return encoded.isValid() ? encoded : url;
}

} // namespace

QString FeedPaneFile::fileName(const QString &workspacePath, const QString &prefix)
{
    return QStringLiteral("%1/%2.feed").arg(workspacePath, prefix);
}

void FeedPaneFile::write(QSettings &settings) const
{
    settings.beginGroup(QStringLiteral("feed"));
    settings.setValue(QStringLiteral("url"), url);
    settings.endGroup();
    settings.beginGroup(QStringLiteral("window"));
    settings.setValue(QStringLiteral("pos"), position);
    settings.setValue(QStringLiteral("size"), size);
    settings.endGroup();
    settings.setValue(QStringLiteral("toolbar"), toolbar);
}

FeedPaneFile FeedPaneFile::read(QSettings &settings, const QSize &defaultSize)
{
    FeedPaneFile file;
    settings.beginGroup(QStringLiteral("feed"));
    const QString url = settings.value(QStringLiteral("url")).toString();
    settings.endGroup();
    file.url = url.isEmpty() ? QUrl() : asStored(QUrl(url, QUrl::TolerantMode));
    settings.beginGroup(QStringLiteral("window"));
    file.position = settings.value(QStringLiteral("pos"), QPoint(0, 0)).toPoint();
    file.size = settings.value(QStringLiteral("size"), defaultSize).toSize();
    settings.endGroup();
    file.toolbar = settings.value(QStringLiteral("toolbar"), true).toBool();
    return file;
}
