#pragma once

#include <QDialog>
#include <QModelIndex>

class QAbstractItemModel;
class QDataWidgetMapper;

namespace yarlow {

namespace Ui {
class LogItemDialog;
}

// "Log Entry": the full text of one log record, read-only; it keeps showing the record it
// was opened on and never writes back to the model.
class LogItemDialog : public QDialog
{
    Q_OBJECT
public:
    explicit LogItemDialog(QWidget *parent = nullptr);
    ~LogItemDialog() override;

    void setModel(QAbstractItemModel *model);
    void setCurrentModelIndex(const QModelIndex &index);

private:
    Ui::LogItemDialog *ui;
    QDataWidgetMapper *m_mapper;
};

} // namespace yarlow
