#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>

class QAbstractButton;
class TAFuncInfo;
class TAOptInputModel;
class TAPenModel;
class TaLibIndicatorPlot;

namespace hvta {
class IndicatorAttributes;
}

namespace Ui {
class IndicatorParameterDialog;
}

// The settings dialog of a TA-Lib study: options, one pen per output, value axis, levels,
// digits, price source and bars offset, read from and written to an attributes record.
// Insert form (OK, Cancel): accepting hands the function name and the record on. Edit form
// (OK, Apply, Close): OK and Apply hand the record back to the study.
class IndicatorParameterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IndicatorParameterDialog(const QString &function, QWidget *parent = nullptr);
    ~IndicatorParameterDialog() override;

    // The insert form for a TA-Lib function, with a fresh record that the dialog owns until a
    // study adopts it (so a cancelled dialog takes it along); deleted when closed; shown. The
    // caller connects accepted(QString, hvta::IndicatorAttributes*) to its attach function.
    static IndicatorParameterDialog *openInsertDialog(const QString &function, QWidget *parent);
    // The edit form for a study on a chart, applying OK and Apply to the study; deleted when
    // closed; shown.
    static IndicatorParameterDialog *openEditDialog(TaLibIndicatorPlot *study, QWidget *parent);

    // Takes ownership; null leaves the dialog without a function.
    void setFunctionInfo(TAFuncInfo *funcInfo);
    const TAFuncInfo *funcInfo() const { return m_funcInfo.get(); }
    // Bit 0 set: the edit form.
    void setEditMode(int mode);
    int editMode() const { return m_mode; }
    hvta::IndicatorAttributes *attributes() const { return m_attributes; }
    // Writes the form into the record and returns it; null (writing nothing) without one.
    hvta::IndicatorAttributes *writeAttributes();

    TAOptInputModel *optInputModel() const { return m_optInputModel; }
    TAPenModel *penModel() const { return m_penModel; }

public slots:
    // Loads the form from the record and keeps a guarded reference to it. A record without
    // an owner becomes the dialog's until a study adopts it.
    void setAttributes(hvta::IndicatorAttributes *attributes);

signals:
    void accepted(const QString &function, hvta::IndicatorAttributes *attributes);
    void accepted(hvta::IndicatorAttributes *attributes);

private slots:
    void slotClicked(QAbstractButton *button);
    void accept() override;
    void setDefaultProperties();

private:
    std::unique_ptr<Ui::IndicatorParameterDialog> m_ui;
    std::unique_ptr<TAFuncInfo> m_funcInfo;
    TAOptInputModel *m_optInputModel;
    TAPenModel *m_penModel = nullptr;
    QPointer<hvta::IndicatorAttributes> m_attributes;
    int m_mode = 0;
};
