#pragma once

#include "tables/TablePane.h"

// The messages pane: time, sender and text of the broker's messages. No context menu.
class MessageTableWidget : public TablePane
{
    Q_OBJECT

public:
    MessageTableWidget(TableSession *session, QWidget *parent = nullptr);

protected:
    QList<int> hiddenColumns() const override;
    void prepareColumns() override;
    QString windowTitleText() const override;
};
