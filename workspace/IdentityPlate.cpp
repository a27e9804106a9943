#include "workspace/IdentityPlate.h"

#include "shell/Folders.h"

#include <QCoreApplication>
#include <QImageReader>

#include <cmath>

namespace IdentityPlate {

QString filePath()
{
    return QStringLiteral("%1/%2").arg(dataDir(QStringLiteral("assets")), QStringLiteral("identity-plate.png"));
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
