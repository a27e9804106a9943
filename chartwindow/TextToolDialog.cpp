/*
 * Collects the text, font and kind of a text drawing and hands them to the chart as an options
 * map. The constructor records the target pane and point, the font controls feed
 * updateEditorFont(), and the editor's own font and text are the values read back. On Ok, accept()
 * takes the map from drawingOptions(), adds the point and has the chart create the drawing.
 */
#include "chartwindow/TextToolDialog.h"

#include "chart/QTAChartPlot.h"
#include "chart/interaction/ChartSelection.h"
#include "chartwindow/QTAChartChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TextToolDialog::TextToolDialog(QWidget *parent)
    : QDialog(parent),
      m_editor(new QPlainTextEdit(this)),
      m_family(new QFontComboBox(this)),
      m_style(new QComboBox(this)),
      m_size(new QDoubleSpinBox(this)),
      m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      m_float(new QCheckBox(tr("Float Text"), this)),
      m_noBackground(new QCheckBox(tr("No Background"), this))
{
    // Closing deletes the dialog, so it has to be created with new, and pointers to it end with
    // the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Text Tool"));
    // With a parent of another type m_pane stays null, and Ok then closes without creating
    // anything.
    if (auto *chart = qobject_cast<QTAChartChart *>(parent)) {
        m_pane = qobject_cast<QTAChartPlot *>(chart->chartSelection()->plot());
        m_points = chart->chartSelection()->pointsMap();
    }

    m_editor->setMinimumWidth(280);
    // The item data are the codes updateEditorFont() decodes; they equal the item indexes, which
    // TextToolEditDialog relies on when it selects a style by index.
    m_style->addItem(tr("Regular"), 0);
    m_style->addItem(tr("Italic"), 1);
    m_style->addItem(tr("Bold"), 2);
    m_style->addItem(tr("Bold Italic"), 3);
    m_size->setValue(18);
    m_noBackground->setChecked(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_editor);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Family:"), m_family);
    form->addRow(tr("Style:"), m_style);
    form->addRow(tr("Size:"), m_size);
    layout->addLayout(form);
    layout->addWidget(m_float);
    layout->addWidget(m_noBackground);
    layout->addWidget(m_buttons);

    // Connected after the defaults are set, so filling the controls does not run the slot; the
    // call at the end applies them all at once.
    connect(m_family, &QFontComboBox::currentFontChanged, this, &TextToolDialog::updateEditorFont);
    connect(m_style, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &TextToolDialog::updateEditorFont);
    connect(m_size, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &TextToolDialog::updateEditorFont);
    // accept() is virtual, so Ok runs the override of a derived dialog.
    connect(m_buttons, &QDialogButtonBox::accepted, this, &TextToolDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &TextToolDialog::reject);
    updateEditorFont();
}

// Hides QWidget::font(), which is not virtual: a call through a QWidget pointer gives the dialog's
// own font instead of the editor's.
QFont TextToolDialog::font() const
{
    return m_editor->font();
}

QString TextToolDialog::text() const
{
    return m_editor->toPlainText();
}

void TextToolDialog::setText(QString text)
{
    m_editor->setPlainText(text);
}

void TextToolDialog::updateEditorFont()
{
    // Starts from the editor's current font, so attributes without a control here are kept.
    QFont font = m_editor->font();
    font.setFamily(m_family->currentFont().family());
    // Code 3 sets both italic and bold, 2 only bold, 1 only italic; a code outside 0 to 3 counts
    // as regular.
    int style = m_style->currentData().toInt();
    if (style < 0 || style > 3)
        style = 0;
    font.setItalic(style == 1 || style == 3);
    font.setBold(style == 2 || style == 3);
    font.setPointSizeF(m_size->value());
    m_editor->setFont(font);
}

QVariantMap TextToolDialog::drawingOptions() const
{
    // Works on a copy, so m_options stays as given; the entries inserted below replace those of
    // the same name.
    QVariantMap options = m_options;
    options.insert(QStringLiteral("font"), font());
    options.insert(QStringLiteral("text"), text());
    // A default QBrush paints nothing. With the box unticked, a "brush" entry from setOptions()
    // stays in force.
    if (m_noBackground->isChecked())
        options.insert(QStringLiteral("brush"), QBrush());
    options.insert(QStringLiteral("drawingTool"), m_float->isChecked() ? 7 : 6);
    return options;
}

void TextToolDialog::accept()
{
    // A pane closed meanwhile takes its point with it.
    auto *chart = qobject_cast<QTAChartChart *>(parent());
    if (chart && m_pane) {
        QVariantMap options = drawingOptions();
        // Inserted last, so the point taken at opening wins over a "points" entry in the options.
        options.insert(QStringLiteral("points"), m_points);
        chart->createDrawingOn(m_pane, options);
    }
    // Only Ok creates; the result code stays as it is.
    close();
}
