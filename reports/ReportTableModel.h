#pragma once

#include "reports/ReportCells.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

class ReportAnalyticDownloader;

// One table of the account statement, as the downloader delivers it: the columns the
// document's head declares (by name, with their descriptions as tool tips) and the typed rows.
// Emptied when a new document starts, so no table of an earlier report outlives it.
class ReportTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ReportTableModel(ReportAnalyticDownloader *source, QObject *parent = nullptr);

    // The report table the model keeps.
    virtual QString tableName() const = 0;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QStringList columnNames() const { return m_names; }
    StringCell parameters() const { return m_parameters; }
    // The first column of that name; -1 when there is none.
    int columnIndex(const QString &name) const { return m_names.indexOf(name); }

    // The display value of a cell converted by the variant; empty, 0 or invalid outside the model.
    QString stringAt(int row, int column) const;
    double doubleAt(int row, int column) const;
    int intAt(int row, int column) const;
    QDateTime dateTimeAt(int row, int column) const;

public slots:
    void downloadFinished(QString table, QList<VariantCell> data, QList<StringCell> headerData);
    void downloadParametersUsed(QHash<QString, QString> parameters);
    // Forgets the table and the parameters.
    void clear();

signals:
    // The model has just taken its table.
    void tablesLoaded();

private:
    QVariant value(int row, int column) const;

    QPointer<ReportAnalyticDownloader> m_source;
    QList<VariantCell> m_rows;
    QStringList m_descriptions;
    QStringList m_names;
    StringCell m_parameters;
};
