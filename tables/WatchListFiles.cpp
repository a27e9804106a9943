/*
 * Stores watch lists as text files and guards the way from a list name to a file. pathOf is the
 * gate: reading, writing, renaming, copying and removing all start there, and an empty path from
 * it means refusal. Reading goes from read through readFrom, which bounds the bytes, to
 * boundedSymbols, which splits the text and bounds the symbols. The object keeps only the folder
 * and the read guard, and until a folder is set no name resolves.
 */
#include "tables/WatchListFiles.h"

#include "shell/ContainedFileRemoval.h"
#include "shell/FileWriter.h"
#include "shell/SettingsFileCheck.h"
#include "tables/OfferTableProxyModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExp>

WatchListFiles::WatchListFiles(const QString &folder)
{
    setFolder(folder);
}

void WatchListFiles::setFolder(const QString &folder)
{
    // Kept absolute and cleaned because pathOf compares a file's directory with it as text. An
    // empty folder stays empty, since QDir would take it as the current directory.
    m_folder = folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath());
}

bool WatchListFiles::isValidTypedName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return false;
    static const QString forbidden = QStringLiteral("\\./:*?\"<>|[]");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool WatchListFiles::isSafeFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString WatchListFiles::pathOf(const QString &name) const
{
    if (m_folder.isEmpty() || !isSafeFileName(name))
        return QString();
    const QString path = QDir::cleanPath(m_folder + QLatin1Char('/') + name);
    const QFileInfo info(path);
    // absolutePath is the directory part, so only a file directly in the folder passes, not one in
    // a subfolder.
    if (info.absolutePath() != m_folder)
        return QString();
    // A link may lead out of the folder (or nowhere, and a write would then create its
    // target): what counts is where the file really is.
    if (info.isSymLink() || info.exists()) {
        // Lists are regular files: reading a pipe would block for ever.
        if (!info.isFile())
            return QString();
        // Both sides are resolved, so a list folder that is itself reached through a link still
        // matches.
        const QString real = info.canonicalFilePath();
        if (real.isEmpty() || QFileInfo(real).absolutePath() != QFileInfo(m_folder).canonicalFilePath())
            return QString();
    }
    return path;
}

bool WatchListFiles::exists(const QString &name) const
{
    const QString path = pathOf(name);
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString WatchListFiles::uniqueName(const QString &name) const
{
    // A name that pathOf refuses counts as not existing and comes back unchanged; a later write
    // then fails on it.
    if (!exists(name))
        return name;
    // With "Majors" and "Majors (2)" taken, the result is "Majors (3)".
    for (int counter = 2;; ++counter) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(name, QString::number(counter));
        if (!exists(candidate))
            return candidate;
    }
}

QString WatchListFiles::duplicateName(const QString &name, const QDateTime &now) const
{
    // The dot before the milliseconds is one that isValidTypedName would refuse, so pathOf has to
    // check names with isSafeFileName instead.
    QString candidate = QStringLiteral("%1 from %2").arg(name, now.toString(QStringLiteral("yyyy-MM-dd hhmmss.zzz")));
    return uniqueName(candidate);
}

QStringList WatchListFiles::listNames() const
{
    if (m_folder.isEmpty())
        return {};
    QStringList names;
    for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        // A list set aside after it ended a run is not offered again.
        if (!pathOf(name).isEmpty() && !SettingsFileCheck::isKeptAside(name))
            names << name;
    return names;
}

QStringList WatchListFiles::boundedSymbols(const QString &text, const QString &name, QString *notice, bool cut)
{
    QStringList symbols;
    int tooLong = 0;
    bool tooMany = false;
    const int n = text.size();
    int start = 0;
    // Runs one step past the last character so that a final symbol with no separator after it is
    // still taken. "EUR/USD,,GBP/USD" gives two symbols: the run between the commas has length 0.
    for (int i = 0; i <= n; ++i) {
        const QChar c = i < n ? text.at(i) : QChar();
        if (i < n && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char('\t')
            && c != QLatin1Char('|') && c != QLatin1Char(','))
            continue;
        const int length = i - start;
        // A symbol the cut went through is not one.
        if (length > 0 && !(cut && i == n)) {
            // Length is tested before the count, so an entry that is too long is counted as such
            // even when the list is full; the 5001st fitting symbol only sets tooMany.
            if (length > maxSymbolLength) {
                ++tooLong;
            } else if (symbols.size() == maxSymbols) {
                tooMany = true;
            } else {
                symbols << text.mid(start, length);
            }
        }
        start = i + 1;
    }
    if (notice) {
        QStringList words;
        if (cut || tooMany)
            words << QCoreApplication::translate("WatchListFiles",
                                                 "The watch list \"%1\" holds more symbols than a list can show: only "
                                                 "its first %2 are shown.")
                         .arg(name)
                         .arg(symbols.size());
        if (tooLong > 0)
            words << QCoreApplication::translate("WatchListFiles",
                                                 "%1 entries of the watch list \"%2\" are longer than a symbol can be "
                                                 "(%3 characters) and were left out.")
                         .arg(tooLong)
                         .arg(name)
                         .arg(maxSymbolLength);
        *notice = words.join(QLatin1Char(' '));
    }
    return symbols;
}

bool WatchListFiles::read(const QString &name, QStringList *symbols, QString *notice) const
{
    QFile file(pathOf(name));
    if (file.fileName().isEmpty())
        return false;
    // Held until the method returns, so it covers opening, reading and splitting.
    const std::shared_ptr<void> reading = m_readGuard ? m_readGuard(file.fileName()) : nullptr;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList read;
    QString told;
    // Results are gathered in locals and handed over only on success, so a failed read leaves the
    // caller's symbols and notice unchanged.
    if (!readFrom(file, name, &read, &told) || file.error() != QFileDevice::NoError)
        return false;
    *symbols = read;
    if (notice)
        *notice = told;
    return true;
}

bool WatchListFiles::readFrom(QIODevice &device, const QString &name, QStringList *symbols, QString *notice)
{
    // What the device holds, or pieces that grow as it gives more: a buffer of the whole bound
    // for every list read would cost each small list that much memory.
    QByteArray bytes;
    qint64 piece = device.isSequential() ? 4096 : device.bytesAvailable() + 1;
    for (;;) {
        // Room for one byte past the bound: 4194304 bytes are still a whole list, while a
        // 4194305th shows that there is more and sets cut.
        const qint64 room = maxBytes + 1 - bytes.size();
        if (room <= 0)
            break;
        const int at = bytes.size();
        const int size = int(qBound<qint64>(1, piece, room));
        bytes.resize(at + size);
        const qint64 got = device.read(bytes.data() + at, size);
        if (got < 0)
            return false;
        bytes.resize(at + int(got));
        if (got == 0)
            break;
        // As large as what is held already, so the buffer doubles: 4096, 8192, 16384 bytes while a
        // sequential device fills each request.
        piece = qMax<qint64>(4096, bytes.size());
    }
    // Cutting may split a UTF-8 character, but boundedSymbols drops the piece that touches the
    // cut.
    const bool cut = bytes.size() > maxBytes;
    const QString text = QString::fromUtf8(cut ? bytes.left(int(maxBytes)) : bytes);
    *symbols = boundedSymbols(text, name, notice, cut);
    return true;
}

QByteArray WatchListFiles::textOf(const QStringList &symbols)
{
    return symbols.join(QLatin1Char('\n')).toUtf8();
}

bool WatchListFiles::write(const QString &name, const QStringList &symbols, QString *error) const
{
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 is no list file of the folder %2 (a link leading out of it, or no file)")
                         .arg(name, QDir::toNativeSeparators(m_folder));
        return false;
    }
    const FileWriteResult written = FileWriter::write(path, textOf(symbols));
    if (!written.ok && error)
        *error = written.reason;
    return written.ok;
}

bool WatchListFiles::rename(const QString &from, const QString &to) const
{
    const QString source = pathOf(from);
    const QString target = pathOf(to);
    // An existing target is refused here. copy makes no such test, so its caller has to bring a
    // free name, as duplicateName gives.
    if (source.isEmpty() || target.isEmpty() || QFileInfo::exists(target))
        return false;
    return ContainedFileRemoval::rename(source, target, m_folder);
}

bool WatchListFiles::copy(const QString &from, const QString &to) const
{
    const QString source = pathOf(from);
    const QString target = pathOf(to);
    if (source.isEmpty() || target.isEmpty())
        return false;
    return FileWriter::copy(source, target).ok;
}

RecoverableRemoval::Removed WatchListFiles::remove(const QString &name, QString *error) const
{
    const QString path = pathOf(name);
    if (path.isEmpty()) {
        if (error)
            *error = QCoreApplication::translate("WatchListFiles", "\"%1\" names no watch list").arg(name);
        return {};
    }
    return RecoverableRemoval::remove(path, m_folder, error);
}

QString WatchListFiles::filterPattern(const QStringList &symbols)
{
    // Escaping keeps a dot literal: "A.B" becomes "A\.B" and does not match "AxB". Empty symbols
    // are skipped because an empty alternative in the joined pattern would match every row.
    QStringList escaped;
    for (const QString &symbol : symbols) {
        if (!symbol.isEmpty())
            escaped << QRegExp::escape(symbol);
    }
    // A class that no character belongs to: an empty list shows no instrument.
    return escaped.isEmpty() ? QStringLiteral("[^\\s\\S]") : escaped.join(QLatin1Char('|'));
}
