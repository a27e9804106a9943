/*
 * Runs an indicator script once, in the constructor, and copies what its obj declares into two
 * table models and a list of plain values; later edits and resets work on those copies alone.
 * setAttributes() fills the widgets from an attributes object and keeps the pointer, attributes()
 * writes the widgets back into that same object, and the accepted signals hand it out on OK and
 * Apply. A parameter is known by its position throughout: its model row, its entry in
 * m_scriptParameters and its stored key are the same number.
 */
#include "scripting/ScriptIndicatorDialog.h"

#include "chart/RichTextRewrite.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptOptInputModel.h"
#include "studies/ColorItemDelegate.h"
#include "studies/IndicatorAttributes.h"
#include "studies/TAPenModel.h"
#include "ui_ScriptIndicatorDialog.h"

#include <QPushButton>

#include <algorithm>

namespace {

// A script value as plain data, made within the dialog's timed read: a number stays a number,
// anything that is no string, number or boolean becomes its text.
QVariant plainValue(const QJSValue &value)
{
    // toString() on an object can run the script's own toString, so this belongs inside the
    // engine's timed read. An undefined value goes through toVariant() and gives an invalid
    // QVariant.
    if (value.isObject())
        return value.toString();
    return value.toVariant();
}

} // namespace

ScriptIndicatorDialog::ScriptIndicatorDialog(QString program, QString fileName, QWidget *parent,
                                             RunningScriptRecord *runningScripts)
    : QDialog(parent),
      m_ui(new Ui::ScriptIndicatorDialog),
      m_runningScripts(runningScripts),
      m_runningName(RunningScriptRecord::nameOf(fileName)),
      m_engine(new ScriptEngine(ScriptEngine::LoadLimit, this)),
      m_program(program),
      m_fileName(fileName)
{
    m_ui->setupUi(this);
    // Slots run in the order they were connected: accept() sends the attributes out first, then
    // close() takes the dialog away. accept() does not close it by itself.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &ScriptIndicatorDialog::accept);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &QWidget::close);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &QWidget::close);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &ScriptIndicatorDialog::slotClicked);
    QPushButton *ok = m_ui->buttonBox->button(QDialogButtonBox::Ok);
    ok->setFocus();
    ok->setDefault(true);
    m_ui->buttonBox->button(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));
    m_ui->optInputTableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_ui->penTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Help pages come from study files: they show, they do not navigate.
    m_ui->textBrowser->setOpenLinks(false);

    QString help;
    // A message set here or after the run also keeps the script's help() from being called below,
    // since that happens only while help is empty. The messages are plain text, so they are
    // escaped before they go into the HTML page.
    if (!m_engine->canRun())
        help = ScriptEngineMemory::shortageText().toHtmlEscaped();
    // Lives to the end of the constructor, so the record covers both the run and the read of obj.
    const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
    m_engine->run(program, fileName, 1);
    if (m_engine->wasInterrupted())
        help = m_engine->interruptedText().toHtmlEscaped();
    // What obj declares is read under one time limit, help, info and any getter included; a
    // stopped reading makes no more rows.
    QStringList outputNames;
    m_parameters = new ScriptOptInputModel(this);
    m_ui->optInputTableView->setModel(m_parameters);
    // Even property() can run script code through a getter, which is why plain-looking lookups
    // stand inside the read too.
    const QJSValue stop = m_engine->read([&] {
        m_obj = m_engine->globalObject().property(QStringLiteral("obj"));
        const QJSValue info = m_obj.property(QStringLiteral("info"));
        const QJSValue helpFunction = m_obj.property(QStringLiteral("help"));
        setWindowTitle(m_obj.property(QStringLiteral("name")).toString());
        if (help.isEmpty())
            help = m_engine->call(helpFunction).toString();
        // Called before curves and parameters are fetched, so that whatever info() sets on obj is
        // included.
        m_engine->call(info);
        const QJSValue curves = m_obj.property(QStringLiteral("curves"));
        const QJSValue parameters = m_obj.property(QStringLiteral("parameters"));
        // Anything but an array counts as no entries. A script with two curves gets two pen rows,
        // whatever the number of outputNames.
        m_curveCount = curves.isArray() ? curves.property(QStringLiteral("length")).toInt() : 0;
        m_parameterCount = parameters.isArray() ? parameters.property(QStringLiteral("length")).toInt() : 0;
        outputNames = m_obj.property(QStringLiteral("outputNames")).toVariant().toStringList();
        // Each parameter's defaults are kept as plain data here: nothing of the script's runs
        // after this read, when the user resets or the record is applied.
        for (int i = 0; i < m_parameterCount && !m_engine->isInterrupted(); ++i) {
            const QJSValue element = parameters.property(quint32(i));
            const QJSValue defaultValue = element.property(QStringLiteral("defaultValue"));
            const QJSValue value = element.property(QStringLiteral("value"));
            ScriptParameter kept;
            kept.defaultValue = plainValue(defaultValue);
            // Null and undefined both count as no value given; setAttributes() then falls back to
            // the default.
            kept.hasValue = !value.isUndefined() && !value.isNull();
            kept.value = kept.hasValue ? plainValue(value) : QVariant();
            const QString name = element.property(QStringLiteral("name")).toString();
            const QString defaultText = defaultValue.toString();
            // The conversions to text above may have been cut short. Leaving before both appends
            // keeps the model and m_scriptParameters the same length, so row i always matches
            // entry i.
            if (m_engine->isInterrupted())
                break;
            m_parameters->appendParameter(name, defaultText);
            m_scriptParameters.append(kept);
        }
    });
    if (stop.isError()) {
        // Nothing of obj is read again.
        help = m_engine->interruptedText().toHtmlEscaped();
        // With no curves counted, the loop below adds no pen rows.
        m_curveCount = 0;
        m_parameterCount = 0;
    }
    // Never more parameters than were read.
    m_parameterCount = std::min(m_parameterCount, int(m_scriptParameters.size()));
    // The page is the script's: Qt lays out only what the rewrite wrote.
    m_ui->textBrowser->setHtml(RichTextRewrite::rewrite(help));
    m_pens = new TAPenModel(this);
    // value(i) gives an empty name when outputNames is shorter than curves.
    for (int i = 0; i < m_curveCount; ++i)
        m_pens->addPen(outputNames.value(i));
    m_ui->penTable->setModel(m_pens);
    m_ui->penTable->setItemDelegateForColumn(1, new ColorItemDelegate(this));

    // The list order differs from the stored numbers: Close is the fourth entry but has source 0.
    // The number therefore travels as item data, and findData(0) finds index 3.
    const struct {
        const char *text;
        int source;
    } sources[] = {{QT_TR_NOOP("Open"), 1}, {QT_TR_NOOP("High"), 2},    {QT_TR_NOOP("Low"), 3},
                   {QT_TR_NOOP("Close"), 0}, {QT_TR_NOOP("Median"), 4}, {QT_TR_NOOP("Typical"), 5},
                   {QT_TR_NOOP("Weighted"), 6}};
    for (const auto &s : sources)
        m_ui->priceSource->addItem(tr(s.text), s.source);
    m_ui->priceSource->setEnabled(false);
    m_ui->priceSource->setCurrentIndex(m_ui->priceSource->findData(0));
    m_ui->barsOffset->setValue(0);
    resetParameters();
    m_pens->loadDefaults();
}

ScriptIndicatorDialog::~ScriptIndicatorDialog()
{
    {
        // The engine's end collects what the script left.
        const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
        // Deleted here and not left to the parent's child cleanup, which would come after the
        // scope has ended and m_runningName is gone.
        delete m_engine;
        m_engine = nullptr;
    }
    delete m_ui;
}

// Puts back each parameter's defaultValue, not its value. Relies on m_parameterCount being no
// larger than m_scriptParameters, as at() does not accept an index past the end.
void ScriptIndicatorDialog::resetParameters()
{
    for (int i = 0; i < m_parameterCount; ++i)
        m_parameters->setData(m_parameters->index(i, 1), m_scriptParameters.at(i).defaultValue);
}

// Null only clears the pointer, and attributes() then returns null. An object without a parent
// becomes the dialog's child and dies with it; one that has a parent keeps it and must outlive its
// use here.
void ScriptIndicatorDialog::setAttributes(hvta::IndicatorAttributes *attributes)
{
    m_attributes = attributes;
    if (!attributes)
        return;
    if (!attributes->parent())
        attributes->setParent(this);
    const int source = attributes->priceSource();
    // For another number findData() would return -1 and empty the selection, so the current source
    // stays instead.
    if (source >= 0 && source <= 6)
        m_ui->priceSource->setCurrentIndex(m_ui->priceSource->findData(source));
    m_ui->levels->setText(attributes->levels());
    m_ui->digits->setText(attributes->displayDigits());
    m_ui->yMax->setText(attributes->yMax());
    m_ui->yMin->setText(attributes->yMin());
    m_ui->barsOffset->setValue(attributes->barsOffset());
    const hvta::IndicatorParameters stored = attributes->parameters();
    if (!stored.isEmpty() && m_parameterCount > 0) {
        for (int i = 0; i < m_parameterCount; ++i) {
            // Keys are row numbers as text. If only "0" is stored for a script with two
            // parameters, row 1 takes the script's value, or its defaultValue when it gave none.
            QVariant value = hvta::parameterValue(stored, QString::number(i));
            if (!value.isValid()) {
                const ScriptParameter &kept = m_scriptParameters.at(i);
                value = kept.hasValue ? kept.value : kept.defaultValue;
            }
            m_parameters->setData(m_parameters->index(i, 1), value);
        }
    }
    const QVariantList pens = attributes->pens();
    // Stops at the shorter of the two lists: surplus stored pens are ignored, and rows without a
    // stored pen keep what they have. Only colour and width are taken over.
    for (int i = 0; i < pens.size() && i < m_pens->rowCount(); ++i) {
        const QPen pen = pens.at(i).value<QPen>();
        m_pens->setData(m_pens->index(i, 1), pen.color());
        m_pens->setData(m_pens->index(i, 2), pen.width());
    }
}

// Overwrites the object given to setAttributes() and returns that same pointer, so an earlier
// receiver of it sees the new values too.
hvta::IndicatorAttributes *ScriptIndicatorDialog::attributes()
{
    if (!m_attributes)
        return nullptr;
    hvta::IndicatorParameters parameters;
    for (int i = 0; i < m_parameters->rowCount(); ++i) {
        const QVariant value = m_parameters->optInputValueAt(i);
        // A null value is left out without renumbering the rest: with row 1 of three null, the
        // keys are "0" and "2", and setAttributes() later fills row 1 from the script's own
        // values.
        if (!value.isNull())
            parameters.append({QString::number(i), value});
    }
    QVariantList pens;
    const QList<QPen> list = m_pens->pens();
    for (const QPen &pen : list)
        pens.append(QVariant::fromValue(pen));
    m_attributes->setPens(pens);
    m_attributes->setParameters(parameters);
    m_attributes->setPriceSource(m_ui->priceSource->currentData().toInt());
    m_attributes->setLevels(m_ui->levels->text());
    m_attributes->setDisplayDigits(m_ui->digits->text());
    m_attributes->setYMax(m_ui->yMax->text());
    m_attributes->setYMin(m_ui->yMin->text());
    m_attributes->setBarsOffset(m_ui->barsOffset->value());
    return m_attributes;
}

// Emits both overloads, with null attributes if none were set. QDialog::accept() is not called;
// the constructor's connection to close() ends the dialog.
void ScriptIndicatorDialog::accept()
{
    emit accepted(m_fileName, attributes());
    emit accepted(attributes());
}

// clicked comes for every button. OK, Cancel and Close fall through here, as the box reports them
// by accepted and rejected as well. Apply sends the attributes and leaves the dialog open.
void ScriptIndicatorDialog::slotClicked(QAbstractButton *button)
{
    const QDialogButtonBox::ButtonRole role = m_ui->buttonBox->buttonRole(button);
    if (role == QDialogButtonBox::ResetRole)
        setDefaultProperties();
    else if (role == QDialogButtonBox::ApplyRole)
        emit accepted(attributes());
}

// Works from the values kept by the constructor, so no script code runs. Only the widgets and
// models change; the attributes object follows at the next OK or Apply.
void ScriptIndicatorDialog::setDefaultProperties()
{
    m_ui->priceSource->setCurrentIndex(m_ui->priceSource->findData(0));
    m_ui->barsOffset->setValue(0);
    resetParameters();
    m_pens->loadDefaults();
}

// Escape belongs to Close in apply mode and to Cancel otherwise. The button losing it is removed,
// since Qt triggers neither of two buttons that share a shortcut.
void ScriptIndicatorDialog::setApplyMode(bool on)
{
    m_applyMode = on;
    QDialogButtonBox *box = m_ui->buttonBox;
    if (on) {
        box->addButton(QDialogButtonBox::Apply);
        QPushButton *close = box->addButton(QDialogButtonBox::Close);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        // removeButton() only takes the button out of the box and leaves it to the caller, hence
        // the delete.
        if (QPushButton *cancel = box->button(QDialogButtonBox::Cancel))
            box->removeButton(cancel), delete cancel;
    } else {
        // button() returns null for a button the box does not have, so switching off a mode that
        // was never on removes nothing and keeps the existing Cancel.
        for (QDialogButtonBox::StandardButton which : {QDialogButtonBox::Apply, QDialogButtonBox::Close})
            if (QPushButton *b = box->button(which))
                box->removeButton(b), delete b;
        if (!box->button(QDialogButtonBox::Cancel))
            box->addButton(QDialogButtonBox::Cancel)->setShortcut(QKeySequence(Qt::Key_Escape));
    }
}
