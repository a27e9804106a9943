#pragma once

#include <QWidget>

class QLabel;

// One line of the data tip: a name on the left and a bold value on the right.
class DataTipRowWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DataTipRowWidget(QWidget *parent = nullptr);
    ~DataTipRowWidget() override;

    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *valueLabel() const { return m_valueLabel; }

private:
    QLabel *m_nameLabel;
    QLabel *m_valueLabel;
};
