/*
 * Shows TA-Lib's functions in a filtered tree and reports the one picked. Data runs from TALib
 * through the tree model and the filter proxy to the view, so the indexes handled here belong to
 * the proxy. Activating a row, pressing Return in the filter and clicking an Apply button all end
 * in acceptItem, whose signal also accepts the dialog.
 */
#include "studies/StudyDialog.h"

#include "studies/IndicatorBrowserProxyModel.h"
#include "studies/TAFuncTreeModel.h"
#include "studies/TALib.h"
#include "ui_StudyDialog.h"

#include <QKeyEvent>
#include <QPushButton>

StudyDialog::StudyDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::StudyDialog), m_taLib(new TALib(this)), m_treeModel(new TAFuncTreeModel(this)),
      m_filterModel(new IndicatorBrowserProxyModel(this))
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets eventFilter see the filter field's keys before the field does.
    m_ui->filterEdit->installEventFilter(this);
    // Return in the filter picks a study; it must not also press a button of the box.
    const QList<QAbstractButton *> buttons = m_ui->buttonBox->buttons();
    for (QAbstractButton *button : buttons) {
        if (auto *push = qobject_cast<QPushButton *>(button)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
    }

    m_treeModel->setTALib(m_taLib);
    m_filterModel->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_filterModel->setSourceModel(m_treeModel);
    m_ui->treeView->setModel(m_filterModel);
    m_ui->treeView->resizeColumnToContents(0);
    m_ui->treeView->expandAll();

    connect(m_ui->filterEdit, &QLineEdit::returnPressed, this, &StudyDialog::firstIndicatorSelected);
    connect(m_ui->filterEdit, &QLineEdit::textChanged, m_filterModel, &IndicatorBrowserProxyModel::setFilterRegExp);
    connect(m_ui->treeView, &QTreeView::activated, this, &StudyDialog::acceptItem);
    connect(m_filterModel, &IndicatorBrowserProxyModel::expandAll, m_ui->treeView, &QTreeView::expandAll);
    connect(m_ui->buttonBox, &QDialogButtonBox::clicked, this, &StudyDialog::onClicked);
    // Accepted and rejected both only close the browser; a study is picked through the Apply role
    // in onClicked.
    connect(m_ui->buttonBox, &QDialogButtonBox::accepted, this, &StudyDialog::close);
    connect(m_ui->buttonBox, &QDialogButtonBox::rejected, this, &StudyDialog::close);
    connect(this, &StudyDialog::indicatorSelected, this, &StudyDialog::accept);
}

StudyDialog::~StudyDialog() = default;

LineEdit *StudyDialog::filterEdit() const
{
    return m_ui->filterEdit;
}

QTreeView *StudyDialog::treeView() const
{
    return m_ui->treeView;
}

QSize StudyDialog::sizeHint() const
{
    return QSize(600, 450);
}

QModelIndex StudyDialog::topLeftIndex() const
{
    // The point is in viewport coordinates, so this is the topmost row in view after scrolling;
    // the index is invalid when the tree is empty.
    return m_ui->treeView->indexAt(QPoint(0, 0));
}

void StudyDialog::acceptItem(const QModelIndex &index)
{
    // Only a leaf below a group is a function; group rows and invalid indexes are ignored, and the
    // dialog stays open.
    if (!index.isValid() || !index.parent().isValid() || index.model()->hasChildren(index))
        return;
    // Column 0 holds the name, whichever column was activated.
    emit indicatorSelected(index.sibling(index.row(), 0).data(Qt::DisplayRole).toString());
}

void StudyDialog::firstIndicatorSelected()
{
    // The selection wins over the top row. If the result is a group, its first child is taken, so
    // Return works right after filtering with nothing selected.
    const QModelIndexList selected = m_ui->treeView->selectionModel()->selectedIndexes();
    QModelIndex index = selected.isEmpty() ? topLeftIndex() : selected.first();
    if (index.isValid() && index.model()->hasChildren(index))
        index = index.model()->index(0, 0, index);
    acceptItem(index);
}

void StudyDialog::onClicked(QAbstractButton *button)
{
    if (m_ui->buttonBox->buttonRole(button) == QDialogButtonBox::ApplyRole)
        firstIndicatorSelected();
}

bool StudyDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->filterEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Down) {
            m_ui->treeView->setFocus(Qt::TabFocusReason);
            m_ui->treeView->setCurrentIndex(topLeftIndex());
            event->accept();
            // Consuming the key keeps Tab from also moving the focus on by the usual tab order.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
