#pragma once

#include <QDialog>
#include <QPointer>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFontComboBox;
class QPlainTextEdit;
class QTAChartPlot;

// Asks the text of a new text drawing at the point picked with the text tool; on Ok it asks
// the chart document it belongs to to create a text marker (or a floating label). The point and
// its pane are taken when the dialog opens: picks made while it is open belong to other texts.
class TextToolDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TextToolDialog(QWidget *parent = nullptr);

    // The tool-options map the drawing is made from ("pen", "brush", ...).
    void setOptions(QVariantMap options) { m_options = std::move(options); }
    QVariantMap options() const { return m_options; }
    // The map Ok sends to the chart: the options with the text, font, background and kind.
    QVariantMap drawingOptions() const;

    QFont font() const;
    QString text() const;

public slots:
    void setText(QString text);
    void accept() override;

protected slots:
    void updateEditorFont();

protected:
    QPlainTextEdit *m_editor;
    QFontComboBox *m_family;
    QComboBox *m_style;
    QDoubleSpinBox *m_size;
    QDialogButtonBox *m_buttons;
    QCheckBox *m_float;
    QCheckBox *m_noBackground;
    QVariantMap m_options;
    QPointer<QTAChartPlot> m_pane;
    QVariantMap m_points;
};
