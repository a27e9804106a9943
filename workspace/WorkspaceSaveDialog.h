#pragma once

#include <QDialog>

class WorkspaceModel;
class QCompleter;

namespace Ui {
class WorkspaceSaveDialog;
}

// Asks for the name of a new workspace; offers the existing names and refuses characters that
// cannot be in a folder name.
class WorkspaceSaveDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WorkspaceSaveDialog(QWidget *parent = nullptr);
    ~WorkspaceSaveDialog() override;

    void setWorkspaceModel(WorkspaceModel *model);
    void setName(const QString &name);
    QString name() const;

signals:
    void saveAs(QString name);

public slots:
    void accept() override;

private:
    Ui::WorkspaceSaveDialog *ui;
    WorkspaceModel *m_model = nullptr;
    QCompleter *m_completer;
};
