#pragma once

#include "studies/NameDialog.h"

#include <memory>

namespace Ui {
class StudyTemplateSaveDialog;
}

// Asks the name of a chart template; Ok with a name announces it.
class StudyTemplateSaveDialog : public NameDialog
{
    Q_OBJECT

public:
    explicit StudyTemplateSaveDialog(QWidget *parent = nullptr);
    ~StudyTemplateSaveDialog() override;

signals:
    void saveAs(QString name);

public slots:
    // Emits saveAs for a name that is not empty, then accepts in every case.
    void accept() override;

private:
    std::unique_ptr<Ui::StudyTemplateSaveDialog> ui;
};
