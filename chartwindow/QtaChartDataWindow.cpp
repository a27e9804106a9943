/*
 * Lists named values in a read-only table of two columns, the name and its formatted value. Each
 * call of setValues rebuilds the whole table from the map it gets, so nothing carries over from
 * one call to the next.
 */
#include "chartwindow/QtaChartDataWindow.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>

QtaChartDataWindow::QtaChartDataWindow(QWidget *parent)
    : QDialog(parent, Qt::Tool), m_table(new QTableWidget(0, 2, this))
{
    setWindowTitle(tr("Data Window"));
    resize(320, 320);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->setAlternatingRowColors(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setStyleSheet(QStringLiteral("QTableWidget::item { padding: 12px; border: 0px}"));
}

QtaChartDataWindow::~QtaChartDataWindow() = default;

void QtaChartDataWindow::setValues(QVariantMap map)
{
    // Dropping the rows also deletes their items, so an empty map leaves an empty table.
    m_table->setRowCount(0);
    const QLocale l = locale();
    // QVariantMap iterates in key order, so the rows come out sorted by name.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QVariant &v = it.value();
        QString text;
        switch (v.userType()) {
        case QMetaType::Int: text = l.toString(v.toInt()); break;
        // Five fixed decimals in the widget's locale: 1.1 reads 1.10000 in an English one.
        case QMetaType::Double: text = l.toString(v.toDouble(), 'f', 5); break;
        case QMetaType::QDateTime: text = l.toString(v.toDateTime(), QLocale::NarrowFormat); break;
        default: text = v.toString(); break;
        }
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        m_table->setItem(row, 0, new QTableWidgetItem(it.key()));
        m_table->setItem(row, 1, new QTableWidgetItem(text));
    }
}

void QtaChartDataWindow::setTableTheme() {}
