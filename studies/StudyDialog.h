#pragma once

#include <QDialog>
#include <QModelIndex>

#include <memory>

class QAbstractButton;
class LineEdit;
class QTreeView;
class IndicatorBrowserProxyModel;
class TAFuncTreeModel;
class TALib;

namespace Ui {
class StudyDialog;
}

// The "Insert Study" browser: a filter over the tree of TA-Lib's functions by group. Picking a
// function announces its TA-Lib name with indicatorSelected and closes the browser, which
// deletes itself when closed.
class StudyDialog : public QDialog
{
    Q_OBJECT
public:
    explicit StudyDialog(QWidget *parent = nullptr);
    ~StudyDialog() override;

    QSize sizeHint() const override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    LineEdit *filterEdit() const;
    QTreeView *treeView() const;
    IndicatorBrowserProxyModel *filterModel() const { return m_filterModel; }

signals:
    void indicatorSelected(const QString &function);

private slots:
    void acceptItem(const QModelIndex &index);
    void firstIndicatorSelected();
    void onClicked(QAbstractButton *button);

private:
    QModelIndex topLeftIndex() const;

    std::unique_ptr<Ui::StudyDialog> m_ui;
    TALib *m_taLib;
    TAFuncTreeModel *m_treeModel;
    IndicatorBrowserProxyModel *m_filterModel;
};
