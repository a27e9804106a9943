#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QSpinBox;

// The marker symbol of the next symbol drawing: a Qwt symbol style and a size in pixels.
class SymbolToolSet : public QWidget
{
    Q_OBJECT

public:
    explicit SymbolToolSet(QWidget *parent = nullptr);

    int symbolSize() const;
    int symbolStyle() const;

    QComboBox *symbolComboBox() const { return m_symbols; }
    QSpinBox *sizeSpinBox() const { return m_size; }

private slots:
    void connectSignals() {}

private:
    QLabel *m_label;
    QComboBox *m_symbols;
    QSpinBox *m_size;
};
