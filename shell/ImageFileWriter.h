#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class QImage;

// Writes a picture to a file of the user's: made whole in memory, then written into a new file
// beside the old one that replaces it only once every byte is on disk, so a failed write (a full
// disk) leaves a file of that name as it was.
class ImageFileWriter
{
    Q_DECLARE_TR_FUNCTIONS(ImageFileWriter)

public:
    // `format` as QImageWriter knows it ("png", "jpg", ...); empty takes it from the suffix.
    // False, with `error` set, when nothing was written.
    static bool write(const QImage &image, const QString &path, const QByteArray &format = QByteArray(),
                      QString *error = nullptr);
    // A document already made (a PDF, an SVG), put in place the same way.
    static bool writeBytes(const QByteArray &bytes, const QString &path, QString *error = nullptr);
};
