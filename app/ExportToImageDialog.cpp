/*
 * Renders the workspace or the active chart into an image and sends it to the preview, the
 * clipboard or a file. Each of these goes through renderImage(), which takes the size, plate and
 * attribution choices from the widgets and has composeImage() paint the layers. Changes to the
 * widgets only start a short timer, whose timeout redraws the preview. Source 0 means the
 * workspace and 1 the active chart, in the combo box, the settings and the calls alike. Settings
 * are read at the end of construction and written on destruction.
 */
#include "app/ExportToImageDialog.h"

#include "app/VantorelApplication.h"
#include "app/WorkspacePane.h"
#include "app/WorkspaceWidget.h"
#include "chart/ColorScheme.h"
#include "chartwindow/QTAChartChart.h"
#include "shell/Folders.h"
#include "shell/ImageFileWriter.h"
#include "shell/IniEdit.h"
#include "shell/PlainMessageBox.h"
#include "shell/SaveFileName.h"
#include "shell/SettingsFileCheck.h"
#include "tables/TableView.h"
#include "tables/WatchListWidget.h"
#include "workspace/IdentityPlate.h"

#include "ui_ExportToImageDialog.h"

#include <QAction>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMdiArea>
#include <QMessageBox>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <qwt_text.h>

#include <cmath>

namespace {

QString picturesFolder()
{
    // writableLocation() returns an empty string when the location cannot be determined; the home
    // folder then serves.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}

} // namespace

QString ExportToImageDialog::attributionText()
{
    // The bold tags make this rich text, which composeImage() relies on QwtText to recognise.
    return tr("Source: <b>%1 %2</b>").arg(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

QImage ExportToImageDialog::composeImage(QSize size, const QColor &background, const QColor &foreground,
                                         const std::function<void(QPainter *, QSize)> &content, const Plate *plate,
                                         bool attribution)
{
    // Checked before any pixels are allocated. A null image is the failure result throughout:
    // updatePreview() leaves the preview empty on it.
    if (size.isEmpty() || !IdentityPlate::fitsSize(size))
        return {};
    QImage image(size, QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // The layers are painted from the bottom up: background, content, plate, attribution. Changing
    // the order would let the content cover the plate.
    image.fill(background);
    QPainter painter(&image);
    // The attribution line gets a strip of 16 pixels at the bottom, so in an 800 by 600 image the
    // content is given 800 by 584.
    if (content)
        content(&painter, QSize(size.width(), size.height() - (attribution ? 16 : 0)));
    if (plate && !plate->image.isNull()) {
        // The scale is a percentage of the whole image, not of the plate. At 25 in an 800 by 600
        // image the plate must fit 200 by 150, so one of 400 by 100 becomes 200 by 50. Very small
        // images can round a side down to zero, hence the null check that follows.
        const QImage scaled = plate->image.scaled(size.width() * plate->scale / 100, size.height() * plate->scale / 100,
                                                  Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (!scaled.isNull()) {
            painter.save();
            painter.setOpacity(plate->opacity / 100.0);
            // The position is a percentage too and places the top left corner: 10 and 10 in an 800
            // by 600 image give the point (80, 60).
            painter.drawImage(QPoint(size.width() * plate->x / 100, size.height() * plate->y / 100), scaled);
            painter.restore();
        }
    }
    if (attribution) {
        QwtText text(attributionText(), QwtText::AutoText);
        text.setRenderFlags(Qt::AlignRight | Qt::AlignBottom);
        text.setBackgroundBrush(QBrush(background));
        text.setColor(foreground);
        // A font that fits the 16 px strip, and a clip: the line never reaches into the content.
        QFont font = painter.font();
        font.setPixelSize(12);
        text.setFont(font);
        // Rounded up, so that the clip does not cut a fraction of a pixel off the text.
        const int width = int(std::ceil(text.textSize(font).width()));
        QRect rect(0, 0, width, 16);
        // QRect's right and bottom edges are inclusive, hence the minus one. For an 800 by 600
        // image and a text 200 wide the strip covers x 600 to 799 and y 584 to 599, then moves 8
        // left to keep a margin.
        rect.moveBottomRight(QPoint(size.width() - 1, size.height() - 1));
        rect.translate(-8, 0);
        painter.save();
        painter.setClipRect(rect);
        text.draw(&painter, rect);
        painter.restore();
    }
    return image;
}

ExportToImageDialog::ExportToImageDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::ExportToImageDialog), m_previewTimer(new QTimer(this))
{
    ui->setupUi(this);
    ui->attribution->setPlaceholderText(attributionText());
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &ExportToImageDialog::exportToFile);
    QPushButton *copy = ui->buttonBox->addButton(tr("Copy to Clipboard"), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, &ExportToImageDialog::copyToClipboard);
    auto *copyAction = new QAction(tr("Copy"), this);
    copyAction->setShortcut(QKeySequence::Copy);
    connect(copyAction, &QAction::triggered, this, &ExportToImageDialog::copyToClipboard);
    auto *refresh = new QAction(tr("Update Preview"), this);
    refresh->setShortcut(QKeySequence::Refresh);
    connect(refresh, &QAction::triggered, this, &ExportToImageDialog::updatePreview);
    ui->preview->addAction(copyAction);
    ui->preview->addAction(refresh);
    addAction(refresh);

    // Each start() begins the 100 ms anew, so a burst of changes is rendered once, after the last.
    // The timer repeats by itself; updatePreview() stops it.
    m_previewTimer->setInterval(100);
    connect(m_previewTimer, &QTimer::timeout, this, &ExportToImageDialog::updatePreview);
    // The lambda drops the signal's argument. Connected directly, an int from a spin box could be
    // taken by QTimer::start(int) as the interval.
    auto start = [this] { m_previewTimer->start(); };
    connect(this, &ExportToImageDialog::workspaceChanged, this, start);
    connect(ui->from, qOverload<int>(&QComboBox::currentIndexChanged), this, start);
    for (QGroupBox *group : {ui->imageSizeGroup, ui->identityPlateGroup, ui->attributionGroup})
        connect(group, &QGroupBox::toggled, this, start);
    for (QSpinBox *box : {ui->width, ui->height, ui->opacity, ui->scale, ui->x, ui->y})
        connect(box, qOverload<int>(&QSpinBox::valueChanged), this, start);
    // textEdited comes from typing only; the setText() in readSettings() does not raise it.
    connect(ui->attribution, &QLineEdit::textEdited, this, start);
    // A null image selects the default plate, so there is one to draw before the user picks any.
    setIdentityPlate(QImage());
    readSettings();
    // A disabled group keeps its check mark, so the value read from the settings still decides
    // whether renderImage() adds the attribution; the user just cannot change it here.
    ui->attributionGroup->setEnabled(false);
    ui->attribution->setReadOnly(true);
}

ExportToImageDialog::~ExportToImageDialog()
{
    // Must come before the widgets are deleted, since the values are read from them.
    writeSettings();
    delete ui;
}

void ExportToImageDialog::setWorkspace(WorkspaceWidget *workspace)
{
    // Every pane is to be drawn where it lies, so a maximized one is restored, on screen as well.
    if (workspace)
        workspace->restoreMaximised();
    // A second call with the same workspace has nothing to connect; going on would connect
    // paneActivated twice.
    if (workspace == m_workspace)
        return;
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    // A pane switch renders through the same short delay as every other change.
    if (workspace)
        connect(workspace, &WorkspaceWidget::paneActivated, m_previewTimer, QOverload<>::of(&QTimer::start));
    // Starts the preview timer. With a null workspace the redraw just clears the preview.
    emit workspaceChanged();
}

void ExportToImageDialog::showEvent(QShowEvent *event)
{
    // A pane maximized since the workspace was set would cover the others in the preview.
    if (m_workspace)
        m_workspace->restoreMaximised();
    QDialog::showEvent(event);
}

QTAChartChart *ExportToImageDialog::activeChart() const
{
    // Null when there is no workspace, no active pane, or a pane that holds something other than a
    // chart.
    WorkspacePane *pane = m_workspace ? m_workspace->activePane() : nullptr;
    return pane ? qobject_cast<QTAChartChart *>(pane->widget()) : nullptr;
}

QSize ExportToImageDialog::exportSize() const
{
    return exportSize(ui->from->currentIndex());
}

QSize ExportToImageDialog::exportSize(int source) const
{
    // An unticked size group means the size on screen. The spin boxes serve when it is ticked, and
    // also when the source has no workspace or chart to measure.
    if (!ui->imageSizeGroup->isChecked()) {
        if (source == 0 && m_workspace)
            return m_workspace->frameSize();
        if (source == 1) {
            if (QTAChartChart *chart = activeChart())
                return chart->frameSize();
        }
    }
    return QSize(ui->width->value(), ui->height->value());
}

ExportToImageDialog::Plate ExportToImageDialog::plate() const
{
    Plate result;
    // The values are percentages, copied now, so later changes to the widgets do not reach an
    // image being composed.
    result.image = m_identityPlate;
    result.opacity = ui->opacity->value();
    result.scale = ui->scale->value();
    result.x = ui->x->value();
    result.y = ui->y->value();
    return result;
}

QImage ExportToImageDialog::renderImage()
{
    return renderImage(ui->from->currentIndex());
}

QImage ExportToImageDialog::renderImage(int source)
{
    if (!m_workspace)
        return {};
    const Plate identity = plate();
    // Points at the local copy above, which is enough because composeImage() uses it only during
    // the call. Null leaves the plate out.
    const Plate *drawnPlate = ui->identityPlateGroup->isChecked() ? &identity : nullptr;
    const bool attribution = ui->attributionGroup->isChecked();
    if (source == 1) {
        QTAChartChart *chart = activeChart();
        // Without an active chart the result is null; the workspace is not drawn in its stead.
        if (!chart)
            return {};
        return composeImage(exportSize(source), chart->backgroundColor(), chart->foregroundColor(),
                            [chart](QPainter *painter, QSize size) { chart->renderPlots(painter, size, QPoint(0, 0)); },
                            drawnPlate, attribution);
    }
    // The workspace has no colours of its own, so they come from the application's scheme, with
    // black on white when that is empty.
    const ColorScheme scheme = VantorelApplication::colorScheme();
    const QColor background = scheme.isEmpty() ? QColor(Qt::white) : scheme.color(ColorScheme::PlotBackground);
    const QColor foreground = scheme.isEmpty() ? QColor(Qt::black) : scheme.color(ColorScheme::AxisText);
    return composeImage(exportSize(source), background, foreground,
                        [this](QPainter *painter, QSize size) { renderWorkspace(painter, size); }, drawnPlate,
                        attribution);
}

void ExportToImageDialog::renderWorkspace(QPainter *painter, QSize size)
{
    if (!m_workspace || !painter)
        return;
    const QSize viewport = m_workspace->mdiArea()->viewport()->frameSize();
    if (viewport.isEmpty())
        return;
    // No size: the panes as large as on screen.
    if (!size.isValid())
        size = viewport;
    // The axes scale separately, so a target of another shape stretches the layout. A viewport of
    // 1000 by 500 drawn into 2000 by 1000 gives 2 and 2, and a pane at (100, 50) sized 300 by 200
    // lands at (200, 100) with 600 by 400.
    const double sx = double(size.width()) / viewport.width();
    const double sy = double(size.height()) / viewport.height();
    // The picture shows what the user sees: a maximized pane (the active one when several are,
    // as in the tabbed view) covers the others. The screen is left as it is, as this runs on
    // every preview page.
    QList<WorkspacePane *> panes = m_workspace->paneList();
    WorkspacePane *active = m_workspace->activePane();
    WorkspacePane *covering = active && active->isMaximized() ? active : nullptr;
    for (WorkspacePane *pane : qAsConst(panes)) {
        if (!covering && pane->isMaximized())
            covering = pane;
    }
    // The list is cut down to the covering pane, so the loop below draws nothing beneath it.
    if (covering)
        panes = {covering};
    for (WorkspacePane *pane : qAsConst(panes)) {
        // Positions are rounded to the nearest pixel, as a plain cast would always cut towards
        // zero.
        const QPoint position(int(std::lround(pane->pos().x() * sx)), int(std::lround(pane->pos().y() * sy)));
        const QSize scaled(int(std::lround(pane->frameSize().width() * sx)),
                           int(std::lround(pane->frameSize().height() * sy)));
        QWidget *document = pane->widget();
        if (auto *chart = qobject_cast<QTAChartChart *>(document)) {
            chart->renderPlots(painter, scaled, position);
        } else if (auto *list = qobject_cast<WatchListWidget *>(document)) {
            list->tableView()->renderPrint(painter, scaled, position);
        } else if (document) {
            // Other documents cannot draw themselves at a given size, so the live widget is
            // resized, rendered and put back. Resizing lets it lay itself out for the target
            // instead of being stretched; the old size must be restored or the document on screen
            // stays changed.
            const QSize own = document->size();
            document->resize(scaled);
            document->render(painter, position, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
            document->resize(own);
            document->updateGeometry();
        }
    }
}

void ExportToImageDialog::renderWorkspace(QPainter *painter)
{
    // A default QSize is invalid, which selects the viewport's size.
    renderWorkspace(painter, QSize());
}

void ExportToImageDialog::renderWorkspace(QPrinter *printer)
{
    QPainter painter(printer);
    // The printable area in device pixels at the printer's resolution, so the workspace fills the
    // page inside its margins.
    renderWorkspace(&painter, printer->pageLayout().paintRectPixels(printer->resolution()).size());
}

void ExportToImageDialog::copyToClipboard()
{
    // Rendered anew at export size; the preview holds only a version fitted to its area.
    QGuiApplication::clipboard()->setImage(renderImage());
}

void ExportToImageDialog::exportToFile()
{
    QStringList filters;
    // The format png gives "PNG (*.png)", the very text passed below as the preferred filter, so
    // the two patterns must stay alike.
    for (const QByteArray &format : QImageWriter::supportedImageFormats())
        filters.append(QStringLiteral("%1 (*.%2)").arg(QString::fromLatin1(format).toUpper(), QString::fromLatin1(format)));
    // The time is written without colons, which Windows does not allow in file names.
    const QString proposed = QStringLiteral("%1/Vantorel on %2.png")
                                 .arg(picturesFolder(), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hhmmss")));
    const QString name = SaveFileName::ask(parentWidget(), tr("Export To"), proposed, filters,
                                           QStringLiteral("PNG (*.png)"), QStringLiteral("exportImageDialog"));
    if (name.isEmpty())
        return;
    QString error;
    // The image is rendered after the name is chosen, so it shows the workspace as it is at that
    // moment.
    if (!ImageFileWriter::write(renderImage(), name, QByteArray(), &error))
        PlainMessageBox::warning(parentWidget(), tr("Export To"), error);
}

void ExportToImageDialog::updatePreview()
{
    // Without this the repeating timer would render again every 100 ms.
    m_previewTimer->stop();
    // Cleared first, so a missing workspace or a failed render leaves no outdated picture
    // standing.
    ui->preview->clear();
    if (!m_workspace)
        return;
    const QImage image = renderImage();
    if (image.isNull())
        return;
    ui->preview->setPixmap(
        IdentityPlate::fittedPixmap(image, ui->scrollArea->viewport()->contentsRect().size(), devicePixelRatioF()));
}

bool ExportToImageDialog::exportWorkspace(QString filename, QString *error)
{
    // An empty name returns false and leaves the error text untouched. Source 0 is passed
    // outright, whatever the combo box shows; size, plate and attribution still follow the
    // widgets.
    return !filename.isEmpty() && ImageFileWriter::write(renderImage(0), filename, QByteArray(), error);
}

bool ExportToImageDialog::exportChart(QString filename, QString *error)
{
    // As exportWorkspace(), but for source 1; without an active chart a null image goes to the
    // writer.
    return !filename.isEmpty() && ImageFileWriter::write(renderImage(1), filename, QByteArray(), error);
}

// setupUi() connects this slot by its name, so renaming the button or the slot would break the
// link without a compile error.
void ExportToImageDialog::on_identityPlatePreview_clicked()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Image"), picturesFolder());
    if (path.isEmpty())
        return;
    const QImage image = IdentityPlate::load(path);
    // A file that is no usable image leaves the plate as it was.
    if (image.isNull()) {
        PlainMessageBox::warning(this, tr("Open Image"), tr("Could not load image '%1'").arg(QFileInfo(path).fileName()));
        return;
    }
    setIdentityPlate(image);
}

void ExportToImageDialog::setIdentityPlate(const QImage &image)
{
    // The full image is kept for rendering; only the button's icon is a reduced copy.
    m_identityPlate = image.isNull() ? QImage(IdentityPlate::defaultImagePath()) : image;
    ui->identityPlatePreview->setIconSize(IdentityPlate::buttonIconSize);
    ui->identityPlatePreview->setIcon(
        QIcon(IdentityPlate::fittedPixmap(m_identityPlate, IdentityPlate::buttonIconSize, devicePixelRatioF())));
}

void ExportToImageDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The preview is fitted to the visible area, so a new size needs a new picture; the timer
    // spares a render for each step of a drag.
    m_previewTimer->start();
}

void ExportToImageDialog::readSettings()
{
    const IniEdit file(configFile());
    QSettings &config = *file.settings();
    // The groups nest: image, identity-plate and attribution are opened in turn inside export, and
    // the last endGroup() closes export. A missing key leaves its widget as it was.
    config.beginGroup(QStringLiteral("export"));
    config.beginGroup(QStringLiteral("image"));
    if (config.contains(QStringLiteral("source"))) {
        const int source = config.value(QStringLiteral("source")).toInt();
        // Other numbers are ignored; a value that is no number reads as 0, the workspace.
        if (source == 0 || source == 1)
            ui->from->setCurrentIndex(source);
    }
    // This scale is the tick of the size group, unlike the percentage of the same name under
    // identity-plate.
    if (config.contains(QStringLiteral("scale")))
        ui->imageSizeGroup->setChecked(config.value(QStringLiteral("scale")).toBool());
    // Zero stands for a missing value here, as no image can have that width or height.
    for (auto [key, box] : {std::pair{"width", ui->width}, std::pair{"height", ui->height}}) {
        const int value = config.value(QLatin1String(key), 0).toInt();
        if (value > 0)
            box->setValue(value);
    }
    config.endGroup();
    config.beginGroup(QStringLiteral("identity-plate"));
    for (auto [key, box] : {std::pair{"opacity", ui->opacity}, std::pair{"scale", ui->scale}, std::pair{"x", ui->x},
                            std::pair{"y", ui->y}}) {
        // Presence is tested instead of the value, because 0 is a legitimate position. The spin
        // box brings a number outside its range back to the nearest limit.
        if (config.contains(QLatin1String(key)))
            box->setValue(config.value(QLatin1String(key)).toInt());
    }
    config.endGroup();
    config.beginGroup(QStringLiteral("attribution"));
    if (config.contains(QStringLiteral("enabled")))
        ui->attributionGroup->setChecked(config.value(QStringLiteral("enabled")).toBool());
    if (config.contains(QStringLiteral("text")))
        ui->attribution->setText(config.value(QStringLiteral("text")).toString());
    config.endGroup();
    config.endGroup();
}

void ExportToImageDialog::writeSettings()
{
    // When the check refuses, the settings of this session are dropped and the file stays
    // untouched.
    if (!SettingsFileCheck::mayRewrite(configFile()))
        return;
    IniEdit file(configFile());
    QSettings &config = *file.settings();
    config.beginGroup(QStringLiteral("export"));
    // The slash in a key stands for a subgroup, so these are the same entries readSettings() finds
    // through nested groups. A combo box with nothing selected, index -1, is stored as 0.
    config.setValue(QStringLiteral("image/source"), ui->from->currentIndex() == 1 ? 1 : 0);
    config.setValue(QStringLiteral("image/scale"), ui->imageSizeGroup->isChecked());
    config.setValue(QStringLiteral("image/width"), ui->width->value());
    config.setValue(QStringLiteral("image/height"), ui->height->value());
    config.setValue(QStringLiteral("identity-plate/opacity"), ui->opacity->value());
    config.setValue(QStringLiteral("identity-plate/scale"), ui->scale->value());
    config.setValue(QStringLiteral("identity-plate/x"), ui->x->value());
    config.setValue(QStringLiteral("identity-plate/y"), ui->y->value());
    config.setValue(QStringLiteral("attribution/enabled"), ui->attributionGroup->isChecked());
    config.setValue(QStringLiteral("attribution/text"), ui->attribution->text());
    config.endGroup();
    // A failed save is only logged, since this runs from the destructor, when the dialog is
    // already going away.
    const FileWriteResult written = file.commit();
    if (!written.ok)
        qWarning("ExportToImageDialog: the export settings were not saved: %s", qPrintable(written.reason));
}
