/*
 * Shows one model row in a form: a data widget mapper fills the line edit from column 0 and the
 * text edit from column 1, so setModel() has to run before setCurrentModelIndex().
 */
#include "app/LogItemDialog.h"

#include "ui_LogItemDialog.h"

#include <QDataWidgetMapper>

namespace yarlow {

LogItemDialog::LogItemDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui::LogItemDialog), m_mapper(new QDataWidgetMapper(this))
{
    ui->setupUi(this);
    // Manual submit keeps typed text out of the model, because nothing here calls submit().
    m_mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
}

LogItemDialog::~LogItemDialog()
{
    delete ui;
}

void LogItemDialog::setModel(QAbstractItemModel *model)
{
    m_mapper->setModel(model);
    m_mapper->addMapping(ui->lineEdit, 0);
    m_mapper->addMapping(ui->plainTextEdit, 1);
}

void LogItemDialog::setCurrentModelIndex(const QModelIndex &index)
{
    m_mapper->setCurrentModelIndex(index);
}

} // namespace yarlow
