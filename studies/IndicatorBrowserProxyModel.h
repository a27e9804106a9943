#pragma once

#include <QSortFilterProxyModel>

// The study browser's filter over the function tree: a function shows when its name or
// description matches the regular expression; a group shows exactly when one of its functions
// does (its own name does not count).
class IndicatorBrowserProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit IndicatorBrowserProxyModel(QObject *parent = nullptr);

public slots:
    // Sets the pattern as a regular expression (the case setting stays); a pattern that is no
    // valid expression shows nothing. Then asks the view to expand what still shows.
    void setFilterRegExp(const QString &pattern);

signals:
    void expandAll();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    bool functionAccepted(int sourceRow, const QModelIndex &sourceParent) const;
};
