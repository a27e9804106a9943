#pragma once

#include "platform/simbroker/AccountStatement.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace simbroker {

// The account statement in the broker's document formats.
class StatementWriter
{
public:
    enum Format { Xml, Html, Spreadsheet, Pdf };

    // "xml", "html", "xls" or "pdf", in any case; false for any other name.
    static bool formatFromName(const QByteArray &name, Format *format);
    static QByteArray contentType(Format format);
    static QString fileSuffix(Format format);

    // <report> with <parameters> and one <table name=…> per table: a <head> of <column name
    // type description> and <row>s of <cell name>text</cell> (cells without text left out).
    static void writeXml(const AccountStatement &statement, QIODevice *device);
    static QByteArray xml(const AccountStatement &statement);
    // A web page with the parameters and the tables the trader reads.
    static QByteArray html(const AccountStatement &statement);
    // An Excel workbook (XML spreadsheet 2003), one sheet per table.
    static QByteArray spreadsheet(const AccountStatement &statement);
    // The web page laid out on A4 landscape pages. Needs the fonts of a GUI application:
    // without one it returns false and says why.
    static bool pdf(const AccountStatement &statement, QByteArray *out, QString *error);
};

} // namespace simbroker
