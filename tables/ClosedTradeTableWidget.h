/*
 * Declares the pane's overrides, through which the base class gets its hidden columns, column
 * layout and title; countedTitle() matches the row count in that title.
 */
#pragma once

#include "tables/TablePane.h"

// The closed-trades pane. No context menu.
class ClosedTradeTableWidget : public TablePane
{
    Q_OBJECT

public:
    ClosedTradeTableWidget(TableSession *session, QWidget *parent = nullptr);

    void setPlaceholderText(const QString &text);

protected:
    QList<int> hiddenColumns() const override;
    void prepareColumns() override;
    QString windowTitleText() const override;
    bool countedTitle() const override { return true; }
};
