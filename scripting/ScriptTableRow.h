#pragma once

#include <QMetaType>
#include <QPersistentModelIndex>

// A row of a table global as scripts hold it: what the getters take back, with its row, column
// and validity to read. Unlike a model index it leads nowhere: a script cannot reach the
// session's model through it.
class ScriptTableRow
{
    Q_GADGET
    Q_PROPERTY(int row READ row)
    Q_PROPERTY(int column READ column)
    Q_PROPERTY(bool valid READ isValid)

public:
    ScriptTableRow() = default;
    explicit ScriptTableRow(const QPersistentModelIndex &index) : m_index(index) {}

    int row() const { return m_index.row(); }
    int column() const { return m_index.column(); }
    bool isValid() const { return m_index.isValid(); }
    QPersistentModelIndex index() const { return m_index; }

    bool operator==(const ScriptTableRow &other) const { return m_index == other.m_index; }

    // Makes the type known to the meta-type system; idempotent.
    static void registerType();

private:
    QPersistentModelIndex m_index;
};

Q_DECLARE_METATYPE(ScriptTableRow)
