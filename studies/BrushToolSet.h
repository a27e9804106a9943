#pragma once

#include <QBrush>
#include <QWidget>

class BrushStyleComboBox;
class ColorDialogWidgetAction;
class QLabel;

// The fill of the next drawing: colour and pattern. User choices announce the whole brush;
// loading a brush announces nothing.
class BrushToolSet : public QWidget
{
    Q_OBJECT

public:
    explicit BrushToolSet(QWidget *parent = nullptr);

    QBrush brush() const;
    void setBrush(QBrush brush);

    ColorDialogWidgetAction *colorAction() const { return m_color; }
    BrushStyleComboBox *fillComboBox() const { return m_fill; }

public slots:
    void setColor(QColor color);

signals:
    void brushSelected(QBrush brush);

private slots:
    void connectSignals();
    void brushAccepted();

private:
    int m_updating = 0;
    QLabel *m_label;
    ColorDialogWidgetAction *m_color;
    BrushStyleComboBox *m_fill;
};
