#pragma once

#include <QDialog>
#include <QVariantMap>

class QTableWidget;

// The main window's data window: the named values the panes of a chart report under the
// crosshair, as a two-column table.
class QtaChartDataWindow : public QDialog
{
    Q_OBJECT

public:
    explicit QtaChartDataWindow(QWidget *parent = nullptr);
    ~QtaChartDataWindow() override;

    QTableWidget *table() const { return m_table; }

public slots:
    void setValues(QVariantMap map);
    void setTableTheme();

private:
    QTableWidget *m_table;
};
