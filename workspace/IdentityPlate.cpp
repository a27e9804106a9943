/*
 * Handles the picture file laid over exported images: where it is, how it is replaced, and how it
 * is loaded and fitted to a size. replace reads the whole source into memory before the writer
 * touches the target, and load checks the size before it decodes. Failures come back as false or a
 * null image, with the reason in a string when the caller passes one.
 */
#include "workspace/IdentityPlate.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"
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
    return replace(source, filePath(), error);
}

bool replace(const QString &source, const QString &target, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString staging = stagingFilePath();
    // The plate and its staging copy are the program's own files in its assets folder: they
    // are removed there by their exact paths, never through a link that leads out.
    const QString assets = QFileInfo(staging).absolutePath();
    // A copy cut short by an earlier version may have left its part.
    if ((QFileInfo::exists(staging) || QFileInfo(staging).isSymLink())
        && !ContainedFileRemoval::removeFile(staging, assets))
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot remove %1")
                        .arg(QDir::toNativeSeparators(staging)));
    // Read whole, then over the old plate in one step by the writer.
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot read %1: %2")
                        .arg(QDir::toNativeSeparators(source), from.errorString()));
    const QByteArray bytes = from.readAll();
    // A read that ends early without an error still shows as fewer bytes than the file's size; the
    // old plate then stays.
    if (from.error() != QFileDevice::NoError || bytes.size() != from.size())
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot read %1 whole").arg(QDir::toNativeSeparators(source)));
    const FileWriteResult written = FileWriter::write(target, bytes);
    if (!written.ok)
        return fail(QCoreApplication::translate("IdentityPlate", "Cannot write %1: %2")
                        .arg(QDir::toNativeSeparators(target), written.reason));
    return true;
}

QString defaultImagePath()
{
    return QStringLiteral(":/icons/vantorel.png");
}

bool fitsSize(const QSize &size)
{
    // A side of exactly 16384 pixels fits, 16385 does not. An invalid size of -1 by -1 passes as
    // well.
    return size.width() <= maximumSide && size.height() <= maximumSide;
}

QImage load(const QString &path, QString *reason)
{
    QImageReader reader(path);
    // A file that cannot be read gives an invalid size, which passes here, so the read below meets
    // the error and supplies its words.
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
    // In device pixels: 128 by 64 at a ratio of 1.5 gives 192 by 96.
    const QSize target(int(std::lround(size.width() * devicePixelRatio)),
                       int(std::lround(size.height() * devicePixelRatio)));
    // For that target an image of 400 by 100 becomes 192 by 48; one of 96 by 48 is used as it is.
    QPixmap pixmap = QPixmap::fromImage(image.width() > target.width() || image.height() > target.height()
                                            ? image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                            : image);
    // Makes 192 pixels count as 128 on the screen; without it the picture would be drawn 1.5 times
    // too large.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace IdentityPlate
