#include "chartwindow/QtaChartExportImage.h"

#include "chartwindow/QTAChartChart.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>
#include <QSvgGenerator>

QtaChartExportImage::QtaChartExportImage(QTAChartChart *chart) : QObject(chart) {}

QtaChartExportImage::~QtaChartExportImage() = default;

QTAChartChart *QtaChartExportImage::chart() const
{
    return static_cast<QTAChartChart *>(parent());
}

QString QtaChartExportImage::filters()
{
    QStringList list{QStringLiteral("PDF (*.pdf)"), QStringLiteral("SVG (*.svg)")};
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    for (const QByteArray &format : formats) {
        const QString name = QString::fromLatin1(format);
        list.append(QStringLiteral("%1 (*.%2)").arg(name.toUpper(), name));
    }
    return list.join(QStringLiteral(";;"));
}

QString QtaChartExportImage::proposedFileName(const QString &folder, const QString &symbol, const QString &interval)
{
    QString name = symbol;
    name.remove(QLatin1Char('/'));
    return QStringLiteral("%1/%2-%3.png").arg(folder, name, interval);
}

void QtaChartExportImage::exportPlots()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    QString selected = QStringLiteral("PNG (*.png)");
    QString fileName = QFileDialog::getSaveFileName(chart()->parentWidget(), tr("Export To"),
                                                    proposedFileName(folder, chart()->symbol(), chart()->interval()),
                                                    filters(), &selected);
    if (fileName.isEmpty())
        return;
    if (!exportPlots(fileName))
        QMessageBox::warning(chart(), tr("Export To"), m_error);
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
    const QString format = suffix.toLower();
    auto failed = [&]() {
        m_error = tr("The chart could not be written to %1.").arg(QDir::toNativeSeparators(filePath));
        return false;
    };

    if (format == QLatin1String("pdf")) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(filePath);
        printer.setFullPage(true);
        printer.setPageOrientation(QPageLayout::Landscape);
        QPainter painter;
        if (!painter.begin(&printer))
            return failed();
        c->renderPlots(&painter, printer.pageLayout().fullRectPixels(printer.resolution()).size(), QPoint(0, 0));
        if (!painter.end())
            return failed();
        return QFileInfo(filePath).size() > 0 || failed();
    }
    if (format == QLatin1String("svg")) {
        QSvgGenerator generator;
        generator.setFileName(filePath);
        generator.setSize(c->size());
        generator.setViewBox(QRect(QPoint(0, 0), c->size()));
        QPainter painter;
        if (!painter.begin(&generator))
            return failed();
        c->renderPlots(&painter, c->size(), QPoint(0, 0));
        if (!painter.end())
            return failed();
        return QFileInfo(filePath).size() > 0 || failed();
    }
    const QList<QByteArray> formats = QImageWriter::supportedImageFormats();
    if (!formats.contains(format.toLatin1())) {
        m_error = tr("Images cannot be written in the format \"%1\".").arg(suffix);
        return false;
    }
    QImage image(c->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        c->renderPlots(&painter, QSize(), QPoint(0, 0));
    }
    QImageWriter writer(filePath, format.toLatin1());
    if (!writer.write(image)) {
        m_error = tr("The chart could not be written to %1: %2")
                      .arg(QDir::toNativeSeparators(filePath), writer.errorString());
        return false;
    }
    return true;
}
