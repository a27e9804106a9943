/*
 * Turns a chart into a picture file, with the file's suffix choosing the way. The exportPlots()
 * without arguments asks for a path and hands it to the overload, which has renderPlots() draw the
 * chart onto a PDF page, an SVG document or a white raster image. The result goes to
 * ImageFileWriter, and the reason for a failure is kept in m_error, which the asking method then
 * shows.
 */
#include "chartwindow/QtaChartExportImage.h"

#include "chartwindow/QTAChartChart.h"
#include "shell/ImageFileWriter.h"
#include "shell/SaveFileName.h"
#include "shell/PlainMessageBox.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QStandardPaths>
#include <QSvgGenerator>

QtaChartExportImage::QtaChartExportImage(QTAChartChart *chart) : QObject(chart) {}

QtaChartExportImage::~QtaChartExportImage() = default;

QTAChartChart *QtaChartExportImage::chart() const
{
    // The cast is unchecked, so the parent must stay the chart given to the constructor.
    return static_cast<QTAChartChart *>(parent());
}

QString QtaChartExportImage::filters()
{
    QStringList list{QStringLiteral("PDF (*.pdf)"), QStringLiteral("SVG (*.svg)")};
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    for (const QByteArray &format : formats) {
        const QString name = QString::fromLatin1(format);
        // A format "png" becomes "PNG (*.png)", the same text that exportPlots() passes along with
        // the filter list.
        list.append(QStringLiteral("%1 (*.%2)").arg(name.toUpper(), name));
    }
    return list.join(QStringLiteral(";;"));
}

QString QtaChartExportImage::proposedFileName(const QString &folder, const QString &symbol, const QString &interval)
{
    // A slash in a symbol would read as a folder separator: "EUR/USD" at interval "D" in "/pics"
    // gives "/pics/EURUSD-D.png".
    QString name = symbol;
    name.remove(QLatin1Char('/'));
    return QStringLiteral("%1/%2-%3.png").arg(folder, name, interval);
}

void QtaChartExportImage::exportPlots()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QString fileName = SaveFileName::ask(chart()->parentWidget(), tr("Export To"),
                                         proposedFileName(folder, chart()->symbol(), chart()->interval()),
                                         filters().split(QStringLiteral(";;")), QStringLiteral("PNG (*.png)"),
                                         QStringLiteral("exportImageDialog"));
    if (fileName.isEmpty())
        return;
    if (!exportPlots(fileName))
        PlainMessageBox::warning(chart(), tr("Export To"), m_error);
}

bool QtaChartExportImage::exportPlots(QString &filePath)
{
    m_error.clear();
    QTAChartChart *c = chart();
    QString suffix = QFileInfo(filePath).suffix();
    if (suffix.isEmpty()) {
        filePath += QStringLiteral(".png");
        suffix = QStringLiteral("png");
    }
    // Only this copy is lowered, so "Chart.PDF" takes the PDF branch while filePath keeps its
    // letters.
    const QString format = suffix.toLower();
    auto failed = [&]() {
        m_error = tr("The chart could not be written to %1.").arg(QDir::toNativeSeparators(filePath));
        return false;
    };

    if (format == QLatin1String("pdf") || format == QLatin1String("svg")) {
        // Made whole in memory, then put in place: a failed export leaves a file of that name as
        // it was.
        QByteArray document;
        QBuffer buffer(&document);
        buffer.open(QIODevice::WriteOnly);
        QPainter painter;
        if (format == QLatin1String("pdf")) {
            // The page a printer of this machine would take, at the screen's resolution.
            const QPrinter printer(QPrinter::ScreenResolution);
            // The printer only lends its page layout and resolution; the drawing goes through
            // QPdfWriter into the buffer.
            QPdfWriter writer(&buffer);
            writer.setResolution(printer.resolution());
            QPageLayout layout = printer.pageLayout();
            layout.setOrientation(QPageLayout::Landscape);
            layout.setMargins(QMarginsF());
            writer.setPageLayout(layout);
            if (!painter.begin(&writer))
                return failed();
            // The chart is given the whole landscape page in pixels: 11 x 8.5 inches at 96 dpi
            // would be 1056 x 816.
            c->renderPlots(&painter, writer.pageLayout().fullRectPixels(writer.resolution()).size(), QPoint(0, 0));
            // The paint device completes its output when the painter ends, so this must come
            // before the bytes in `document` are used.
            if (!painter.end())
                return failed();
        } else {
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setSize(c->size());
            // With size and view box equal, one SVG user unit stands for one chart pixel.
            generator.setViewBox(QRect(QPoint(0, 0), c->size()));
            if (!painter.begin(&generator))
                return failed();
            c->renderPlots(&painter, c->size(), QPoint(0, 0));
            if (!painter.end())
                return failed();
        }
        buffer.close();
        return ImageFileWriter::writeBytes(document, filePath, &m_error);
    }
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    if (!formats.contains(format.toLatin1())) {
        m_error = tr("Images cannot be written in the format \"%1\".").arg(suffix);
        return false;
    }
    QImage image(c->size(), QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is filled before anything is drawn.
    image.fill(Qt::white);
    {
        // The painter has its own block so that it is done with the image before the image is
        // written.
        QPainter painter(&image);
        c->renderPlots(&painter, QSize(), QPoint(0, 0));
    }
    return ImageFileWriter::write(image, filePath, format.toLatin1(), &m_error);
}
