/*
 * Encodes a picture into a byte array and only then hands the bytes to FileWriter, so a failed
 * encoding never touches the target. Both ways in end at writeBytes(), and failures pass through
 * fail(), which words the message and returns false.
 */
#include "shell/ImageFileWriter.h"

#include "shell/FileWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>

namespace {

bool fail(QString *error, const QString &path, const QString &why)
{
    if (error)
        *error = ImageFileWriter::tr("The image could not be written to %1: %2").arg(QDir::toNativeSeparators(path), why);
    return false;
}

} // namespace

bool ImageFileWriter::write(const QImage &image, const QString &path, const QByteArray &format, QString *error)
{
    if (image.isNull())
        return fail(error, path, tr("there is no picture"));
    // With no format given, "Plot.PNG" yields "png"; lower case is needed because Qt lists its
    // formats that way.
    const QByteArray kind = format.isEmpty() ? QFileInfo(path).suffix().toLower().toLatin1() : format.toLower();
    if (kind.isEmpty() || !QImageWriter::supportedImageFormats().contains(kind))
        return fail(error, path, tr("images cannot be written in the format \"%1\"").arg(QString::fromLatin1(kind)));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind);
    if (!writer.write(image))
        return fail(error, path, writer.errorString());
    buffer.close();
    return writeBytes(bytes, path, error);
}

bool ImageFileWriter::writeBytes(const QByteArray &bytes, const QString &path, QString *error)
{
    if (bytes.isEmpty())
        return fail(error, path, tr("there is no picture"));
    const FileWriteResult written = FileWriter::write(path, bytes);
    // fail() runs only when the write failed, and its false becomes the result.
    return written.ok || fail(error, path, written.reason);
}
