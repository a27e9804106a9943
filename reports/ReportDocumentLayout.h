#pragma once

#include <QByteArray>
#include <QVector>

// Where the tables and rows of a statement document lie, found by looking at its bytes, so
// that the rows of big tables can be read by several threads at once. Only plain documents
// qualify: UTF-8, no comments, CDATA, document type, processing instructions or namespaces,
// tables neither nested nor empty-element, each with at most one head that comes before its
// rows. For anything else split() says no and the document is read in one pass.
class ReportDocumentLayout
{
public:
    struct Range
    {
        int begin = 0;
        int end = 0;
    };

    struct Table
    {
        Range whole;       // "<table" up to and with its end tag
        Range start;       // the start tag and the head, if any: readable as "<table …>…</table>"
        QVector<Range> chunks; // the rows after the head, in pieces that begin at a "<row"
    };

    // The document with every table replaced by "<table slot=\"i\"/>", i its index in tables.
    QByteArray skeleton;
    QVector<Table> tables;

    // Splits the rows into pieces of about `chunkBytes`; false when the document does not qualify.
    static bool split(const QByteArray &document, int chunkBytes, ReportDocumentLayout *out);
};
