#pragma once

#include <QWidget>

class QAbstractItemModel;

namespace yarlow {

// What a main window needs of its "Logs" pane.
class ILogViewWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void setModel(QAbstractItemModel *model) = 0;
    virtual QAbstractItemModel *model() const = 0;
};

} // namespace yarlow
