#pragma once

#include <QDialog>
#include <QJSValue>
#include <QPointer>
#include <QVariant>
#include <QVector>

class QAbstractButton;
class RunningScriptRecord;
class ScriptEngine;
class ScriptOptInputModel;
class TAPenModel;

namespace hvta {
class IndicatorAttributes;
}

namespace Ui {
class ScriptIndicatorDialog;
}

// The settings of a script study before it is attached, or of an attached one (apply mode):
// parameters, pens, value axis, levels, digits and bars offset, read from the script itself in
// a private engine without the program's objects and written into a settings record. While the
// script runs, its file is named in the record of running scripts, when one is given.
class ScriptIndicatorDialog : public QDialog
{
    Q_OBJECT

public:
    ScriptIndicatorDialog(QString program, QString fileName, QWidget *parent = nullptr,
                          RunningScriptRecord *runningScripts = nullptr);
    ~ScriptIndicatorDialog() override;

    void setApplyMode(bool on);
    bool applyMode() const { return m_applyMode; }
    // Writes the dialog's state into the record and returns it; null without one.
    hvta::IndicatorAttributes *attributes();

    Ui::ScriptIndicatorDialog *form() const { return m_ui; }
    ScriptOptInputModel *parameterModel() const { return m_parameters; }
    TAPenModel *penModel() const { return m_pens; }
    QString fileName() const { return m_fileName; }

signals:
    void accepted(QString fileName, hvta::IndicatorAttributes *attributes);
    void accepted(hvta::IndicatorAttributes *attributes);

public slots:
    // Fills the dialog from the record and remembers it; a record nobody owns yet belongs to
    // the dialog until a study adopts it.
    void setAttributes(hvta::IndicatorAttributes *attributes);

private slots:
    void slotClicked(QAbstractButton *button);
    void accept() override;
    void setDefaultProperties();

private:
    void resetParameters();

    // What the script's parameter declares, read once when the dialog is made.
    struct ScriptParameter {
        QVariant defaultValue;
        QVariant value;
        bool hasValue = false; // its value is neither undefined nor null
    };

    Ui::ScriptIndicatorDialog *m_ui;
    QPointer<hvta::IndicatorAttributes> m_attributes;
    bool m_applyMode = false;
    RunningScriptRecord *m_runningScripts;
    QByteArray m_runningName;
    ScriptEngine *m_engine;
    QJSValue m_obj;
    QString m_program;
    QString m_fileName;
    int m_curveCount = 0;
    int m_parameterCount = 0;
    QVector<ScriptParameter> m_scriptParameters;
    TAPenModel *m_pens = nullptr;
    ScriptOptInputModel *m_parameters = nullptr;
};
