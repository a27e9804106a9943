#pragma once

#include <QPen>
#include <QWidget>

class ColorDialogWidgetAction;
class PenStyleComboBox;
class PenWidthComboBox;
class QLabel;

// The stroke of the next drawing: colour, width and line style. User choices announce the
// whole pen; loading a pen announces nothing.
class PenToolSet : public QWidget
{
    Q_OBJECT

public:
    explicit PenToolSet(QWidget *parent = nullptr);

    QPen pen() const;
    void setPen(QPen pen);

    ColorDialogWidgetAction *colorAction() const { return m_color; }
    PenWidthComboBox *widthComboBox() const { return m_width; }
    PenStyleComboBox *styleComboBox() const { return m_style; }

public slots:
    void setColor(QColor color);

signals:
    void penSelected(QPen pen);

private slots:
    void connectSignals();
    void penAccepted();

private:
    int m_updating = 0;
    QLabel *m_label;
    ColorDialogWidgetAction *m_color;
    PenWidthComboBox *m_width;
    PenStyleComboBox *m_style;
};
