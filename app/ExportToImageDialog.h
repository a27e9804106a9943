#pragma once

#include "workspace/IdentityPlate.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

#include <functional>

class QPrinter;
class QTAChartChart;
class QTimer;
class WorkspaceWidget;
class WorkspacePane;

namespace Ui {
class ExportToImageDialog;
}

// A picture of the workspace or of the active chart, with the user's identity plate and an
// attribution line: saved as a file, copied, or drawn onto a printer page.
class ExportToImageDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(WorkspaceWidget *workspace READ workspace WRITE setWorkspace NOTIFY workspaceChanged)

public:
    // The largest side of an exported image.
    static constexpr int maximumSide = IdentityPlate::maximumSide;

    struct Plate
    {
        QImage image;
        int opacity = 100;
        int scale = 16;
        int x = 10;
        int y = 70;
    };
    // The export image: background, the content drawn into the size less the attribution strip,
    // then the plate (placed by percent of the full size) and the attribution.
    static QImage composeImage(QSize size, const QColor &background, const QColor &foreground,
                               const std::function<void(QPainter *, QSize)> &content, const Plate *plate,
                               bool attribution);
    static QString attributionText();

    explicit ExportToImageDialog(QWidget *parent = nullptr);
    ~ExportToImageDialog() override;

    Ui::ExportToImageDialog *form() const { return ui; }
    WorkspaceWidget *workspace() const { return m_workspace; }
    void setIdentityPlate(const QImage &image);
    QImage identityPlate() const { return m_identityPlate; }
    QSize exportSize() const;
    // The picture of the current source; null without one.
    QImage renderImage();
    // The picture of a source (0 workspace, 1 active chart), whatever the dialog shows.
    QImage renderImage(int source);

    void readSettings();
    void writeSettings();

signals:
    void workspaceChanged();

public slots:
    void setWorkspace(WorkspaceWidget *workspace);
    void renderWorkspace(QPainter *painter, QSize size);
    void renderWorkspace(QPainter *painter);
    void renderWorkspace(QPrinter *printer);

private slots:
    void copyToClipboard();
    void exportToFile();
    void updatePreview();
    // False, with the reason in *error, when the picture was not written.
    bool exportWorkspace(QString filename, QString *error = nullptr);
    bool exportChart(QString filename, QString *error = nullptr);
    void on_identityPlatePreview_clicked();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QTAChartChart *activeChart() const;
    QSize exportSize(int source) const;
    Plate plate() const;

    Ui::ExportToImageDialog *ui;
    QPointer<WorkspaceWidget> m_workspace;
    QTimer *m_previewTimer;
    QImage m_identityPlate;
};
