#pragma once

#include <QColor>
#include <QWidgetAction>

class ColorToolButton;
class QColorDialog;
class QDialogButtonBox;
class QMenu;

// A colour picker for tool bars: a colour button whose drop-down holds a whole colour dialog
// with the swatch commands. The button and the dialog always show the same colour.
class ColorDialogWidgetAction : public QWidgetAction
{
    Q_OBJECT

public:
    explicit ColorDialogWidgetAction(QWidget *parent);

    // The embedded dialog's colour (invalid without a dialog).
    QColor color() const;
    ColorToolButton *toolButton() const { return m_toolButton; }
    QColorDialog *colorDialog() const { return m_colorDialog; }

public slots:
    void setColor(QColor color);

signals:
    void colorSelected(QColor color);

protected:
    QWidget *createWidget(QWidget *parent) override;

private slots:
    void updateThumbColor(QColor color);
    void copyToClipboard();
    void replaceSwatches();
    void saveSwatches();
    void resetCustomColors();

private:
    void announce(const QColor &color);

    ColorToolButton *m_toolButton = nullptr;
    QMenu *m_menu = nullptr;
    QColorDialog *m_colorDialog = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QColor m_announced;
    bool m_settingColor = false;
};
