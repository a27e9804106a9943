#pragma once

#include <QColor>
#include <QPointer>
#include <QColorDialog>
#include <QToolButton>


// A tool button that shows a colour; a click opens one modeless colour dialog for it.
class ColorToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit ColorToolButton(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QColorDialog *colorDialog() const { return m_colorDialog; }

public slots:
    void showColorDialog();
    void setColor(QColor arg);

signals:
    void colorChanged(QColor arg);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void deleteDialogOnClose();

private:
    QColor m_color;
    QPointer<QColorDialog> m_colorDialog;
    bool m_showAlpha = true;
};
