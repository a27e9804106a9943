/*
 * Stores what became of unsaved workspaces as lines of three tab-separated fields in a file of
 * fixed room, the unused rest being zero bytes. prepare makes the room in advance, add puts an
 * entry behind the last one and fills up with zeros, and read takes the text up to the first zero
 * byte. What goes past the room is cut, and read skips a line cut before its third field.
 */
#include "workspace/UnsavedCloseRecord.h"

#include <QFile>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// One line per entry, its fields apart by tabs; the rest of the room is zero bytes.
QString field(QString text)
{
    // A tab or a line break within a text would split the entry when it is read, so a space takes
    // its place.
    return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QByteArray usedPart(const QByteArray &bytes)
{
    // Bytes without a zero among them are used whole.
    const int end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

} // namespace

UnsavedCloseRecord::UnsavedCloseRecord(const QString &path) : m_path(path)
{
}

QVector<UnsavedCloseRecord::Entry> UnsavedCloseRecord::read() const
{
    QVector<Entry> entries;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QString text = QString::fromUtf8(usedPart(file.read(size)));
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        // An empty folder still counts as a field, so the entry of a lost workspace has three as
        // well.
        if (fields.size() == 3 && !fields.at(0).isEmpty())
            entries.append({fields.at(0), fields.at(1), fields.at(2)});
    }
    return entries;
}

bool UnsavedCloseRecord::prepare(QString *error) const
{
    QFile file(m_path);
    const QByteArray room(size, '\0');
    // The zeros are written out, since a file that only had its length set could still need disk
    // space later.
    const bool made = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(room) == room.size()
                      && file.flush();
    file.close();
    if (!made || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool UnsavedCloseRecord::add(const Entry &entry, QString *error) const
{
    QFile file(m_path);
    // Opened without truncating, so earlier entries and the room stay; a missing file is made with
    // size 0.
    if (!file.open(QIODevice::ReadWrite)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QByteArray used = usedPart(file.read(size));
    used += (field(entry.workspace) + QLatin1Char('\t') + field(entry.folder) + QLatin1Char('\t')
             + field(entry.reason) + QLatin1Char('\n'))
                .toUtf8();
    // Written over the room it has, never past it: the file does not grow.
    const qint64 room = qMax<qint64>(file.size(), qint64(used.size()) + 1);
    // One byte is left for a closing zero. In a file of 4096 bytes the text is cut to 4095; in a
    // new file with 100 bytes of text the room is 101 and nothing is cut.
    used = used.left(int(qMin<qint64>(room, size)) - 1);
    used.append(QByteArray(int(qMin<qint64>(room, size)) - used.size(), '\0'));
    bool written = file.seek(0) && file.write(used) == used.size() && file.flush();
#ifdef Q_OS_UNIX
    // The close goes on to end the process, and a shut-down the machine.
    written = written && ::fsync(file.handle()) == 0;
#endif
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
