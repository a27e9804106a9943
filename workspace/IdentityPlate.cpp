#include "workspace/IdentityPlate.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>
#include <cstdio>

namespace IdentityPlate {

QString filePath()
{
    return QStringLiteral("%1/%2").arg(dataDir(QStringLiteral("assets")), QStringLiteral("identity-plate.png"));
}

QString stagingFilePath()
{
    return filePath() + QStringLiteral(".new");
}

bool replace(const QString &source, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString target = filePath();
    const QString staging = stagingFilePath();
    // The plate and its staging copy are the program's own files in its assets folder: they
    // are removed there by their exact paths, never through a link that leads out.
    const QString assets = QFileInfo(target).absolutePath();
    // A copy cut short earlier may have left its part.
    if ((QFileInfo::exists(staging) || QFileInfo(staging).isSymLink())
        && !ContainedFileRemoval::removeFile(staging, assets))
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot remove %1")
                        .arg(QDir::toNativeSeparators(staging)));
    QFile from(source);
    if (!from.copy(staging)) {
        ContainedFileRemoval::removeFile(staging, assets);
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot copy %1 to %2: %3")
                        .arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(staging), from.errorString()));
    }
    // Over the old plate in one step where the system renames over a file (POSIX); elsewhere
    // the old plate goes first.
    if (std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (QFile::exists(target) && !ContainedFileRemoval::removeFile(target, assets)) {
        ContainedFileRemoval::removeFile(staging, assets);
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot replace %1")
                        .arg(QDir::toNativeSeparators(target)));
    }
    QFile staged(staging);
    if (!staged.rename(target))
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot rename %1 to %2: %3")
                        .arg(QDir::toNativeSeparators(staging), QDir::toNativeSeparators(target), staged.errorString()));
    return true;
}

bool remove(QString *error)
{
    const QString target = filePath();
    if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
        return true;
    QString why;
    if (ContainedFileRemoval::removeFile(target, QFileInfo(target).absolutePath(), &why))
        return true;
    if (error)
        *error = QCoreApplication::translate("IdentityPlate", "Cannot remove %1: %2")
                     .arg(QDir::toNativeSeparators(target), why);
    return false;
}

QString defaultImagePath()
{
    return QStringLiteral(":/icons/vantorel.png");
}

bool fitsSize(const QSize &size)
{
    return size.width() <= maximumSide && size.height() <= maximumSide;
}

QImage load(const QString &path, QString *reason)
{
    QImageReader reader(path);
    if (!fitsSize(reader.size())) {
        if (reason)
            *reason = QCoreApplication::translate("IdentityPlate", "The image is larger than %1 pixels a side")
                          .arg(maximumSide);
        return {};
    }
    const QImage image = reader.read();
    if (image.isNull() && reason)
        *reason = reader.errorString();
    return image;
}

QPixmap fittedPixmap(const QImage &image, const QSize &size, qreal devicePixelRatio)
{
    const QSize target(int(std::lround(size.width() * devicePixelRatio)),
                       int(std::lround(size.height() * devicePixelRatio)));
    QPixmap pixmap = QPixmap::fromImage(image.width() > target.width() || image.height() > target.height()
                                            ? image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                            : image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace IdentityPlate
