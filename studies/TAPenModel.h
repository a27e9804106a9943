#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QPen>
#include <QStringList>

class TAOutputParamInfo;

// The pens of a study's output lines as a table: name, colour, width. Rows take the default
// swatch colours in order and width 2.
class TAPenModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TAPenModel(QObject *parent = nullptr);

    void addPen(const QString &name);
    // One row named after a TA-Lib output ("outMACD").
    void addOutput(const TAOutputParamInfo &output);
    QList<QPen> pens() const { return m_pens; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Colour (column 1) and width (column 2) in the edit role. Refuses an empty value, a text
    // that names no colour and a negative width, so an unusable pen is never stored.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

public slots:
    // Every pen back to its default colour and width.
    void loadDefaults();

private:
    QColor defaultColor(int row) const;

    QStringList m_names;
    QList<QPen> m_pens;
    QStringList m_defaultColors;
    int m_defaultWidth = 2;
};
