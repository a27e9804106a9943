/*
 * Runs the settings form for one TA-Lib function and moves its values between the widgets and an
 * attributes record. The constructor fills the option and pen models from the function info and
 * loads defaults; setAttributes then overlays the record's values, and writeAttributes copies the
 * form back into the same record. OK and Apply send that record out through the accepted signals,
 * which openEditDialog connects to the study and openInsertDialog leaves to its caller. Options
 * are matched to stored parameters by row number and pens by output order, so both depend on the
 * row order of the models.
 */
#include "studies/IndicatorParameterDialog.h"

#include "studies/ColorItemDelegate.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TAFuncInfo.h"
#include "studies/TALib.h"
#include "studies/TAOptInputModel.h"
#include "studies/TAPenModel.h"
#include "studies/TaLibIndicatorPlot.h"
#include "ui_IndicatorParameterDialog.h"

#include <QPushButton>

namespace {

void setUpTable(QTableView *table)
{
    table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

} // namespace

IndicatorParameterDialog::IndicatorParameterDialog(const QString &function, QWidget *parent)
    : QDialog(parent), m_ui(new Ui::IndicatorParameterDialog), m_optInputModel(new TAOptInputModel(this))
{
    m_ui->setupUi(this);
    m_ui->optInputTableView->setModel(m_optInputModel);
    setUpTable(m_ui->optInputTableView);

    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &IndicatorParameterDialog::accept);
    // Runs after accept, since slots are called in the order of their connections: accept only
    // emits the record and does not close the dialog itself.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &IndicatorParameterDialog::close);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &IndicatorParameterDialog::close);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &IndicatorParameterDialog::slotClicked);

    if (!function.isEmpty())
        setFunctionInfo(TALib::funcInfo(function));

    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setDefault(true);
    ok->setFocus();
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));

    // Needs m_funcInfo, set above: each output adds a pen, and without a function none is added.
    m_penModel = new TAPenModel(this);
    if (m_funcInfo)
        for (int i = 0; i < m_funcInfo->outputCount(); ++i)
            m_penModel->addOutput(m_funcInfo->outputParamInfo(i));
    m_ui->penTable->setModel(m_penModel);
    setUpTable(m_ui->penTable);
    m_ui->penTable->setItemDelegateForColumn(1, new ColorItemDelegate(m_ui->penTable));

    // Dialog order, not code order: the item data holds the price-source code.
    const QList<QPair<QString, int>> sources = {{QStringLiteral("Open"), 1},   {QStringLiteral("High"), 2},
                                                {QStringLiteral("Low"), 3},    {QStringLiteral("Close"), 0},
                                                {QStringLiteral("Median"), 4}, {QStringLiteral("Typical"), 5},
                                                {QStringLiteral("Weighted"), 6}};
    for (const auto &source : sources)
        m_ui->priceSource->addItem(source.first, source.second);

    // Comes last because it writes to both models and looks up an entry of the price-source combo.
    setDefaultProperties();
}

// Defined here, where Ui::IndicatorParameterDialog and TAFuncInfo are complete types, as the
// unique_ptr members need for deletion.
IndicatorParameterDialog::~IndicatorParameterDialog() = default;

IndicatorParameterDialog *IndicatorParameterDialog::openInsertDialog(const QString &function, QWidget *parent)
{
    auto *dialog = new IndicatorParameterDialog(function, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttributes(new hvta::IndicatorAttributes);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

IndicatorParameterDialog *IndicatorParameterDialog::openEditDialog(TaLibIndicatorPlot *study, QWidget *parent)
{
    auto *dialog = new IndicatorParameterDialog(study->name(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAttributes(study->attributes());
    dialog->setEditMode(1);
    // qOverload picks the signal that carries the record alone, as accepted also exists with a
    // function name and, from QDialog, without arguments.
    connect(dialog, qOverload<hvta::IndicatorAttributes *>(&IndicatorParameterDialog::accepted), study,
            &TaLibIndicatorPlot::setAttributes);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void IndicatorParameterDialog::setFunctionInfo(TAFuncInfo *funcInfo)
{
    m_funcInfo.reset(funcInfo);
    if (!funcInfo)
        return;
    setWindowTitle(QStringLiteral("%1 (%2)").arg(funcInfo->name(), funcInfo->description()));
    m_optInputModel->addOptInputs(funcInfo->optInputs());
}

void IndicatorParameterDialog::setAttributes(hvta::IndicatorAttributes *attributes)
{
    m_attributes = attributes;
    if (!attributes)
        return;
    if (!attributes->parent())
        attributes->setParent(this);

    const int source = attributes->priceSource();
    if (source >= 0 && source <= 6) {
        const int item = m_ui->priceSource->findData(source);
        if (item >= 0)
            m_ui->priceSource->setCurrentIndex(item);
    }
    m_ui->levels->setText(attributes->levels());
    m_ui->digits->setText(attributes->displayDigits());
    m_ui->yMax->setText(attributes->yMax());
    m_ui->yMin->setText(attributes->yMin());
    m_ui->barsOffset->setValue(attributes->barsOffset());

    const hvta::IndicatorParameters parameters = attributes->parameters();
    for (int i = 0; i < m_optInputModel->rowCount(); ++i) {
        // Parameters are named by row number, "0", "1" and so on. A stored 14 is used as it is; a
        // missing value or a text such as "abc" leaves ok false, and the option's default is
        // taken.
        const QVariant stored = hvta::parameterValue(parameters, QString::number(i));
        bool ok = false;
        double value = stored.isNull() ? 0.0 : stored.toDouble(&ok);
        if (!ok)
            value = m_optInputModel->option(i).defaultValue();
        m_optInputModel->setData(m_optInputModel->index(i, 1), value, Qt::EditRole);
    }

    const QVariantList pens = attributes->pens();
    // Stops at the shorter list, so rows without a stored pen keep what they had, such as the
    // defaults loaded by the constructor.
    for (int j = 0; j < pens.size() && j < m_penModel->rowCount(); ++j) {
        const QPen pen = pens.at(j).value<QPen>();
        m_penModel->setData(m_penModel->index(j, 1), pen.color(), Qt::EditRole);
        m_penModel->setData(m_penModel->index(j, 2), pen.width(), Qt::EditRole);
    }
}

void IndicatorParameterDialog::setEditMode(int mode)
{
    m_mode = mode;
    QDialogButtonBox *box = m_ui->buttonBox;
    auto drop = [box](QDialogButtonBox::StandardButton which) {
        if (QPushButton *button = box->button(which)) {
            // removeButton only detaches the button, so it has to be deleted as well.
            box->removeButton(button);
            delete button;
        }
    };
    auto ensure = [box](QDialogButtonBox::StandardButton which) {
        QPushButton *button = box->button(which);
        return button ? button : box->addButton(which);
    };
    // Either branch can run repeatedly: drop ignores an absent button and ensure reuses a present
    // one.
    if (mode & 1) {
        drop(QDialogButtonBox::Cancel);
        ensure(QDialogButtonBox::Apply);
        ensure(QDialogButtonBox::Close)->setShortcut(QKeySequence(Qt::Key_Escape));
    } else {
        drop(QDialogButtonBox::Apply);
        drop(QDialogButtonBox::Close);
        ensure(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));
    }
}

void IndicatorParameterDialog::setDefaultProperties()
{
    // Looks up code 0, which is Close, the fourth entry added; index 0 would not select it.
    m_ui->priceSource->setCurrentIndex(m_ui->priceSource->findData(0));
    m_ui->barsOffset->setValue(0);
    for (int i = 0; i < m_optInputModel->rowCount(); ++i)
        m_optInputModel->setData(m_optInputModel->index(i, 1), m_optInputModel->option(i).defaultValue(), Qt::EditRole);
    m_penModel->loadDefaults();
}

hvta::IndicatorAttributes *IndicatorParameterDialog::writeAttributes()
{
    // m_attributes is a guarded pointer, so it also reads as null once the record has been deleted
    // elsewhere.
    if (!m_attributes)
        return nullptr;
    QVariantList pens;
    const QList<QPen> penList = m_penModel->pens();
    for (const QPen &pen : penList)
        pens.append(QVariant::fromValue(pen));
    m_attributes->setPens(pens);

    hvta::IndicatorParameters parameters;
    for (int i = 0; i < m_optInputModel->rowCount(); ++i) {
        // Leaves out an option without a value but keeps the numbering: with row 1 null, rows 0
        // and 2 are stored as "0" and "2", and a later load gives row 1 its default.
        if (m_optInputModel->value(i).isNull())
            continue;
        parameters.append({QString::number(i), m_optInputModel->index(i, 1).data(Qt::EditRole)});
    }
    m_attributes->setParameters(parameters);
    m_attributes->setPriceSource(m_ui->priceSource->currentData().toInt());
    m_attributes->setLevels(m_ui->levels->text());
    m_attributes->setDisplayDigits(m_ui->digits->text());
    m_attributes->setYMax(m_ui->yMax->text());
    m_attributes->setYMin(m_ui->yMin->text());
    m_attributes->setBarsOffset(m_ui->barsOffset->value());
    return m_attributes;
}

void IndicatorParameterDialog::accept()
{
    // Both signals carry the same record, or null without one; the first adds the function name,
    // which is empty without function info.
    emit accepted(m_funcInfo ? m_funcInfo->name() : QString(), writeAttributes());
    emit accepted(writeAttributes());
}

void IndicatorParameterDialog::slotClicked(QAbstractButton *button)
{
    // clicked fires for OK, Cancel and Close too, but those are served by the accepted and
    // rejected connections. Apply sends the record and leaves the dialog open.
    switch (m_ui->buttonBox->buttonRole(button)) {
    case QDialogButtonBox::ResetRole:
        setDefaultProperties();
        break;
    case QDialogButtonBox::ApplyRole:
        emit accepted(writeAttributes());
        break;
    default:
        break;
    }
}
