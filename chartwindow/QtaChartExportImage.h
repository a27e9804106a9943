#pragma once

#include <QObject>
#include <QString>

class QTAChartChart;

// Writes a chart as a picture: PDF, SVG or any raster format Qt can write, chosen by the file
// suffix (in any letter case). Made for one export, with the chart as parent.
class QtaChartExportImage : public QObject
{
    Q_OBJECT

public:
    explicit QtaChartExportImage(QTAChartChart *chart);
    ~QtaChartExportImage() override;

    // "PDF (*.pdf)", "SVG (*.svg)", then one filter per image format, joined with ";;".
    static QString filters();
    // "<folder>/<symbol without "/">-<interval>.png"
    static QString proposedFileName(const QString &folder, const QString &symbol, const QString &interval);

    QString errorString() const { return m_error; }

public slots:
    // Asks for the file, exports, and tells the user when the export failed.
    void exportPlots();
    // Exports into the file; a name without suffix gets ".png" (and `filePath` is changed).
    // False, with errorString() set, when nothing could be written.
    bool exportPlots(QString &filePath);

private:
    QTAChartChart *chart() const;

    QString m_error;
};
