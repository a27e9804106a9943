#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>

// The user's identity plate, the picture the image export lays over the workspace, and the
// size limit every exported or plate image keeps to.
namespace IdentityPlate {

// The largest side, in pixels, of a plate image or of an exported image.
constexpr int maximumSide = 16384;

// "assets/identity-plate.png" of the user data folder.
QString filePath();
// Where earlier versions copied a new plate before it took the place of the old one; a file
// left there is removed.
QString stagingFilePath();
// Makes the plate a copy of `source`, read whole and put in place by the writer, so a copy that
// fails leaves the plate as it was, and the plate itself may be chosen again. False with the
// reason when the plate was not replaced.
bool replace(const QString &source, QString *error = nullptr);
// The same for a plate at `target`.
bool replace(const QString &source, const QString &target, QString *error);
// The product icon shown and drawn while the user has no plate of their own.
QString defaultImagePath();
// True when no side is above maximumSide (an empty size too).
bool fitsSize(const QSize &size);
// The image of a file when it loads and fits, else a null image and the reason. The size is
// checked from the header before anything is decoded.
QImage load(const QString &path, QString *reason = nullptr);
// The image for a screen of the given pixel ratio, scaled down (never up) to fit the size in
// device-independent pixels.
QPixmap fittedPixmap(const QImage &image, const QSize &size, qreal devicePixelRatio);
// The size a plate is shown in on a button.
constexpr QSize buttonIconSize(128, 64);

} // namespace IdentityPlate
