/*
 * Reuses the text dialog to change an existing marker in place. editItem() admits labelled text
 * markers, setMarker() loads one into the inherited controls and watches its plot, and accept()
 * writes text and font back. m_marker is a plain pointer, so it relies on onItemAttached() to
 * clear it when the item leaves the plot.
 */
#include "chartwindow/TextToolEditDialog.h"

#include "chart/PlotMarker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QPlainTextEdit>
#include <qwt_plot.h>

TextToolEditDialog::TextToolEditDialog(QWidget *parent) : TextToolDialog(parent) {}

void TextToolEditDialog::setMarker(QwtPlotItem *marker)
{
    // The old marker's plot is released first; otherwise a second marker on the same plot would
    // leave two connections.
    if (m_marker && m_marker->plot())
        disconnect(m_marker->plot(), &QwtPlot::itemAttached, this, &TextToolEditDialog::onItemAttached);
    m_marker = marker;
    if (!marker)
        return;
    if (marker->plot())
        connect(marker->plot(), &QwtPlot::itemAttached, this, &TextToolEditDialog::onItemAttached);
    if (marker->rtti() != PlotMarker::Rtti)
        return;
    const QwtText label = static_cast<PlotMarker *>(marker)->label();
    setText(static_cast<PlotMarker *>(marker)->labelText());
    const QFont font = label.font();
    m_family->setCurrentFont(font);
    // The reverse of the codes in updateEditorFont(): bold and italic give 3, bold alone 2, italic
    // alone 1.
    m_style->setCurrentIndex(font.bold() && font.italic() ? 3 : font.bold() ? 2 : font.italic() ? 1 : 0);
    m_size->setValue(font.pointSizeF());
    // Both boxes are locked because accept() writes only the font and the text.
    m_float->setChecked(false);
    m_float->setEnabled(false);
    m_noBackground->setChecked(label.backgroundBrush().style() == Qt::NoBrush);
    m_noBackground->setEnabled(false);
    updateEditorFont();
}

void TextToolEditDialog::accept()
{
    if (m_marker && m_marker->rtti() == PlotMarker::Rtti) {
        auto *marker = static_cast<PlotMarker *>(m_marker);
        // The label is changed as a copy, so parts the dialog does not edit, such as the
        // background, are written back as they were.
        QwtText label = marker->label();
        label.setFont(font());
        marker->setLabel(label);
        marker->setLabelText(text());
        if (QwtPlot *plot = marker->plot())
            plot->replot();
    }
    // Skips TextToolDialog::accept(), which would create a second drawing.
    QDialog::accept();
}

void TextToolEditDialog::onItemAttached(QwtPlotItem *plotItem, bool on)
{
    if (on || plotItem != m_marker)
        return;
    // Cleared before closing, so nothing that runs from here on can reach the departed item.
    m_marker = nullptr;
    close();
}

bool TextToolEditDialog::editItem(QwtPlotItem *item, QWidget *parent)
{
    // The type is tested before the cast; the order of these conditions matters.
    if (!item || item->rtti() != PlotMarker::Rtti || static_cast<PlotMarker *>(item)->label().text().isEmpty())
        return false;
    // Not deleted here: the base constructor sets WA_DeleteOnClose. show() does not block, so true
    // means opened, not edited.
    auto *dialog = new TextToolEditDialog(parent);
    dialog->setMarker(item);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return true;
}
