/*
 * Gives the owner direct access to a row's editors, through which it fills and reads the row.
 */
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QToolButton;
class StrokeStyleEditWidget;

// One row of the level editor: remove, show/hide, value and stroke of one level.
class StyledLevelEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StyledLevelEditWidget(QWidget *parent = nullptr);

    // The row owns these widgets as their Qt parent, so the pointers die with it.
    QToolButton *removeButton() const { return m_remove; }
    QCheckBox *enabledBox() const { return m_enabled; }
    QLineEdit *valueEdit() const { return m_value; }
    StrokeStyleEditWidget *strokeEditor() const { return m_stroke; }

signals:
    // w is the emitting row, so one slot can serve many rows.
    void removeButtonClicked(StyledLevelEditWidget *w);

private slots:
    void onRemoveButtonClicked();

private:
    QToolButton *m_remove;
    QCheckBox *m_enabled;
    QLineEdit *m_value;
    StrokeStyleEditWidget *m_stroke;
};
