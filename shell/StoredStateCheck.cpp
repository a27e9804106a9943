/*
 * Walks the bytes of a stored splitter, header or window geometry field by field and answers with
 * the first reason they cannot be used, or with an empty string. problem() picks the walk by kind,
 * and each walk reads through a Bytes cursor in stored order, because the place of a field depends
 * on the lengths before it. countProblem() holds a list's count against the bytes left before the
 * list is entered, so the element reads that follow need not test for the end. A header is walked
 * twice: once ahead to learn its column count, then again to hold the earlier lists against that
 * count.
 */
#include "shell/StoredStateCheck.h"

#include <QCoreApplication>
#include <QVector>

#include <cstdint>

namespace {

// The context has to match the one in the QT_TRANSLATE_NOOP marks below, or the words handed over
// as `what` stay untranslated.
QString translated(const char *text)
{
    return QCoreApplication::translate("StoredStateCheck", text);
}

// Big-endian fields as QDataStream writes them, read without building anything: a count is
// only a number until the bytes it claims are known to be there.
class Bytes
{
public:
    // Only a reference is kept, so the array must outlive the reader; a temporary passed here
    // would dangle.
    explicit Bytes(const QByteArray &data) : m_data(data) {}

    qint64 left() const { return m_data.size() - m_at; }
    bool atEnd() const { return left() == 0; }

    // As with the other reads, a failure leaves both the position and *value as they were.
    bool int8(qint8 *value)
    {
        if (left() < 1)
            return false;
        *value = qint8(m_data.at(int(m_at++)));
        return true;
    }
    bool uint16(quint16 *value)
    {
        if (left() < 2)
            return false;
        *value = quint16((byte(0) << 8) | byte(1));
        m_at += 2;
        return true;
    }
    // Most significant byte first: 00 00 01 02 gives 258.
    bool uint32(quint32 *value)
    {
        if (left() < 4)
            return false;
        *value = (quint32(byte(0)) << 24) | (quint32(byte(1)) << 16) | (quint32(byte(2)) << 8) | quint32(byte(3));
        m_at += 4;
        return true;
    }
    // The same four bytes taken as two's complement: ff ff ff ff gives -1, which several fields
    // below allow.
    bool int32(qint32 *value)
    {
        quint32 raw = 0;
        if (!uint32(&raw))
            return false;
        *value = qint32(raw);
        return true;
    }
    // A negative count is refused, so the position can never move back; a count beyond the end
    // moves nothing.
    bool skip(qint64 count)
    {
        if (count < 0 || left() < count)
            return false;
        m_at += count;
        return true;
    }

private:
    // at() gives a char, which may be signed. Without the cast to quint8 a byte of 0xff would
    // widen to 0xffffffff and its set bits would spoil the higher bytes in the callers' OR. The
    // callers check left() first.
    quint32 byte(int offset) const { return quint8(m_data.at(int(m_at) + offset)); }

    const QByteArray &m_data;
    qint64 m_at = 0;
};

// Translated at the first use and kept from then on, so a later change of language does not reach
// this text.
const QString &cutShort()
{
    static const QString text = translated("it ends before its last field");
    return text;
}

// A container's count, held against the room its elements take in what is left.
QString countProblem(Bytes &in, quint32 *count, int elementSize, const char *what)
{
    // On success the reader stands at the first element, with all elements known to be present.
    if (!in.uint32(count))
        return cutShort();
    // The fixed ceiling comes first: 4096 elements pass, 4097 do not, however many bytes follow.
    if (*count > quint32(StoredStateCheck::maximumSections))
        return translated("it claims %1 %2, more than any layout has").arg(*count).arg(translated(what));
    // The elements have to fit in what is left after the count: 5 pane sizes of 4 bytes need 20,
    // so with 16 bytes left they are refused.
    if (qint64(*count) * elementSize > in.left())
        return translated("it claims %1 %2 in %3 bytes").arg(*count).arg(translated(what)).arg(in.left());
    return {};
}

// Holds for coordinates as well as sizes, hence the negative side. With a slack of 4096 the bounds
// move from 16777215 to 16781311 either way.
bool sizeFits(qint64 size, qint64 slack = 0)
{
    return size >= -StoredStateCheck::maximumSize - slack && size <= StoredStateCheck::maximumSize + slack;
}

// A window's frame is the window and what the window manager draws around it: Qt saves it as
// it finds it, so a window as large or as far out as a widget can be has a frame beyond that by
// its margins. Still far from where a coordinate overflows.
constexpr qint64 kFrameMargin = 4096;

QString splitterProblem(const QByteArray &state)
{
    Bytes in(state);
    qint32 marker = 0;
    qint32 version = 0;
    if (!in.int32(&marker) || !in.int32(&version))
        return cutShort();
    // Checked before anything else is interpreted: the fields below lie where they are expected
    // only in a layout of these versions.
    if (marker != 0xff || version < 0 || version > 1)
        return translated("it is no splitter layout of a known version");
    quint32 count = 0;
    const QString counted = countProblem(in, &count, 4, QT_TRANSLATE_NOOP("StoredStateCheck", "pane sizes"));
    if (!counted.isEmpty())
        return counted;
    // Any size is one: Qt and the chart's panes make each a height a widget can have.
    in.skip(qint64(count) * 4);
    qint8 collapsible = 0;
    qint32 handleWidth = 0;
    qint8 opaque = 0;
    qint32 orientation = 0;
    if (!in.int8(&collapsible) || !in.int32(&handleWidth) || !in.int8(&opaque) || !in.int32(&orientation))
        return cutShort();
    if (handleWidth < -1 || handleWidth > 1000)
        return translated("its handle width of %1 is no handle's").arg(handleWidth);
    // The values of Qt::Horizontal and Qt::Vertical.
    if (orientation != 1 && orientation != 2)
        return translated("it is neither across nor down");
    return {};
}

// A list of indices that are each section's once, or none at all.
QString indicesProblem(Bytes &in, quint32 sections, const char *what)
{
    quint32 count = 0;
    const QString counted = countProblem(in, &count, 4, what);
    if (!counted.isEmpty())
        return counted;
    // An empty list stands for columns in their natural order; a partial one would leave columns
    // without a place.
    if (count != 0 && count != sections)
        return translated("it has %1 %2 for %3 columns").arg(count).arg(translated(what)).arg(sections);
    // The count has passed countProblem(), so this allocates 4096 entries at most.
    QVector<bool> seen(int(count), false);
    for (quint32 i = 0; i < count; ++i) {
        qint32 index = 0;
        in.int32(&index);
        // `count` entries, each within 0 to count - 1 and none repeated, must name every column
        // once: 0, 2, 1 passes for three columns, while 0, 1, 1 fails at its third entry. The
        // range tests stand first because seen.at() needs a valid index.
        if (index < 0 || quint32(index) >= count || seen.at(index))
            return translated("its column order is no order of its %1 columns").arg(sections);
        seen[index] = true;
    }
    return {};
}

QString headerProblem(const QByteArray &state, int columns)
{
    // This reader stops before the index lists and waits there while `ahead` runs on to the column
    // count.
    Bytes in(state);
    qint32 marker = 0;
    qint32 version = 0;
    if (!in.int32(&marker) || !in.int32(&version))
        return cutShort();
    if (marker != 0xff || version != 0)
        return translated("it is no column layout of a known version");
    qint32 orientation = 0;
    qint32 order = 0;
    qint32 sortSection = 0;
    qint8 sortShown = 0;
    if (!in.int32(&orientation) || !in.int32(&order) || !in.int32(&sortSection) || !in.int8(&sortShown))
        return cutShort();
    if (orientation != 1 && orientation != 2)
        return translated("it is neither across nor down");
    if (order != 0 && order != 1)
        return translated("its sort order is neither up nor down");
    if (sortSection < -1 || sortSection >= StoredStateCheck::maximumSections)
        return translated("it sorts by column %1, which no layout has").arg(sortSection);

    // The indices and the hidden columns come before the columns themselves: what they claim
    // is held against the room left and checked against the column count below.
    const QByteArray rest = state.mid(int(state.size() - in.left()));
    // A second reader over the unread bytes. `rest` has to be a named variable, as Bytes refers to
    // it without copying.
    Bytes ahead(rest);
    quint32 visual = 0;
    QString problem = countProblem(ahead, &visual, 4, QT_TRANSLATE_NOOP("StoredStateCheck", "column places"));
    if (!problem.isEmpty())
        return problem;
    ahead.skip(qint64(visual) * 4);
    quint32 logical = 0;
    problem = countProblem(ahead, &logical, 4, QT_TRANSLATE_NOOP("StoredStateCheck", "column places"));
    if (!problem.isEmpty())
        return problem;
    ahead.skip(qint64(logical) * 4);
    // The hidden flags are packed as bits, so countProblem(), which reckons in whole bytes per
    // element, does not fit them.
    quint32 hiddenBits = 0;
    if (!ahead.uint32(&hiddenBits))
        return cutShort();
    if (hiddenBits > quint32(StoredStateCheck::maximumSections))
        return translated("it claims %1 hidden columns, more than any layout has").arg(hiddenBits);
    // Rounded up to whole bytes: 10 flags take (10 + 7) / 8 = 2 bytes.
    if (!ahead.skip((qint64(hiddenBits) + 7) / 8))
        return translated("it claims %1 hidden columns in %2 bytes").arg(hiddenBits).arg(ahead.left());
    quint32 hiddenSizes = 0;
    problem = countProblem(ahead, &hiddenSizes, 8, QT_TRANSLATE_NOOP("StoredStateCheck", "hidden column sizes"));
    if (!problem.isEmpty())
        return problem;
    ahead.skip(qint64(hiddenSizes) * 8);
    qint32 length = 0;
    qint32 unusedCount = 0;
    qint8 flag = 0;
    qint32 stretch = 0;
    qint32 contents = 0;
    qint32 defaultSize = 0;
    qint32 minimumSize = 0;
    qint32 alignment = 0;
    qint32 resizeMode = 0;
    if (!ahead.int32(&length) || !ahead.int32(&unusedCount))
        return cutShort();
    // Five one-byte flags, of which any value is accepted; they are read only to reach the fields
    // behind them.
    for (int i = 0; i < 5; ++i)
        if (!ahead.int8(&flag))
            return cutShort();
    if (!ahead.int32(&stretch) || !ahead.int32(&contents) || !ahead.int32(&defaultSize) || !ahead.int32(&minimumSize)
        || !ahead.int32(&alignment) || !ahead.int32(&resizeMode))
        return cutShort();
    if (length < 0 || length > StoredStateCheck::maximumSize)
        return translated("its length of %1 is no header's").arg(length);
    // The default is given to every column the model adds later: a negative one makes a header
    // of negative length. A minimum of -1 is Qt's own "the style's".
    if (defaultSize < 0 || minimumSize < -1)
        return translated("its default column width of %1 or least width of %2 is no width").arg(defaultSize).arg(minimumSize);
    if (defaultSize > StoredStateCheck::maximumSectionSize || minimumSize > StoredStateCheck::maximumSectionSize)
        return translated("its column sizes are larger than a window can be");
    // 0 to 3 are the modes of QHeaderView::ResizeMode; the same range holds for each column below.
    if (resizeMode < 0 || resizeMode > 3 || alignment < 0 || alignment > 0x1e0)
        return translated("its resize mode or alignment is unknown");
    quint32 sections = 0;
    problem = countProblem(ahead, &sections, 12, QT_TRANSLATE_NOOP("StoredStateCheck", "columns"));
    if (!problem.isEmpty())
        return problem;
    // 64 bits wide, since 4096 columns of the largest width add up to about 68.7 thousand million,
    // far beyond 32 bits.
    qint64 total = 0;
    for (quint32 i = 0; i < sections; ++i) {
        qint32 size = 0;
        qint32 spans = 0;
        qint32 mode = 0;
        // These reads cannot fail: countProblem() has found 12 bytes for each column.
        ahead.int32(&size);
        ahead.int32(&spans);
        ahead.int32(&mode);
        if (size < 0 || size > StoredStateCheck::maximumSize)
            return translated("a column width of %1 is no width a window can have").arg(size);
        // Qt writes one section per item; a count here is repeated that many times.
        if (spans != 1)
            return translated("a column stands for %1 columns").arg(spans);
        if (mode < 0 || mode > 3)
            return translated("a column's resize mode is unknown");
        total += size;
    }
    // The stored length must be the sum of the widths: columns of 100, 50 and 0 need a length of
    // 150.
    if (total != length)
        return translated("its columns are %1 pixels wide together, not the %2 it says").arg(total).arg(length);
    // With the default of -1 the caller knows no count and the test is left out; the sign is
    // tested before the cast, which would turn -1 into a huge number.
    if (columns >= 0 && sections != quint32(columns))
        return translated("it has %1 columns, the list %2").arg(sections).arg(columns);

    // Now the lists before the columns, against the column count.
    problem = indicesProblem(in, sections, QT_TRANSLATE_NOOP("StoredStateCheck", "column places"));
    // The second list is read only after the first has passed, because a refused list leaves the
    // reader somewhere inside it.
    if (problem.isEmpty())
        problem = indicesProblem(in, sections, QT_TRANSLATE_NOOP("StoredStateCheck", "column places"));
    if (!problem.isEmpty())
        return problem;
    // Either no flags at all or one for each column.
    if (hiddenBits != 0 && hiddenBits != sections)
        return translated("it has %1 hidden flags for %2 columns").arg(hiddenBits).arg(sections);
    // Steps over the flag count, the flag bytes and the count of hidden sizes, all read through
    // `ahead` already: with 10 flags that is 4 + 2 + 4 = 10 bytes.
    in.skip(4 + (qint64(hiddenBits) + 7) / 8 + 4);
    // Pairs of a column's index and its size, 8 bytes each, whose presence was established on the
    // walk ahead.
    for (quint32 i = 0; i < hiddenSizes; ++i) {
        qint32 section = 0;
        qint32 size = 0;
        in.int32(&section);
        in.int32(&size);
        if (section < 0 || quint32(section) >= sections || size < 0 || size > StoredStateCheck::maximumSize)
            return translated("a hidden column's size is no column's");
    }
    return {};
}

// `mayBeInvalid`: Qt reads a normal geometry of no size as "none" and saves one of negative
// size itself (a window maximized before it was shown), so only its bounds count. `slack` is
// what a frame may add on each side.
bool rectFits(Bytes &in, bool *ok, bool mayBeInvalid = false, qint64 slack = 0)
{
    // Two answers leave here: *ok is false when the bytes ran out, the return value is false also
    // when the rectangle is out of bounds.
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    if (!in.int32(&left) || !in.int32(&top) || !in.int32(&right) || !in.int32(&bottom)) {
        *ok = false;
        return false;
    }
    *ok = true;
    // The edges are inclusive, as in QRect: left 0 and right 799 make 800, and right = left - 1
    // makes 0. Widening first keeps the subtraction from overflowing for edges at opposite ends of
    // the 32-bit range.
    const qint64 width = qint64(right) - left + 1;
    const qint64 height = qint64(bottom) - top + 1;
    if (mayBeInvalid)
        return sizeFits(left) && sizeFits(top) && sizeFits(width) && sizeFits(height);
    // A frame may stick out on both sides, so its width and height get the slack twice: 16777215 +
    // 8192.
    return sizeFits(left, slack) && sizeFits(top, slack) && width >= 0 && height >= 0
           && width <= StoredStateCheck::maximumSize + 2 * slack && height <= StoredStateCheck::maximumSize + 2 * slack;
}

QString geometryProblem(const QByteArray &state)
{
    Bytes in(state);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    if (!in.uint32(&magic) || !in.uint16(&major) || !in.uint16(&minor))
        return cutShort();
    // The major version decides which fields follow, so an unknown one cannot be walked; the minor
    // one is read and not judged.
    if (magic != 0x1D9D0CB || major < 1 || major > 3)
        return translated("it is no window place of a known version");
    // What the rectangles say is collected and judged only after the last field, so a state that
    // is cut short is reported as such even if a rectangle is out of bounds too.
    bool whole = true;
    const bool frame = rectFits(in, &whole, false, kFrameMargin);
    if (!whole)
        return cutShort();
    const bool normal = rectFits(in, &whole, true);
    if (!whole)
        return cutShort();
    qint32 screen = 0;
    qint8 maximized = 0;
    qint8 fullScreen = 0;
    if (!in.int32(&screen) || !in.int8(&maximized) || !in.int8(&fullScreen))
        return cutShort();
    // Present from version 2 on; for version 1 it stays 0 and passes the range test below.
    qint32 screenWidth = 0;
    if (major > 1 && !in.int32(&screenWidth))
        return cutShort();
    // Only version 3 has this third rectangle; older states count as fitting.
    bool inner = true;
    if (major > 2) {
        inner = rectFits(in, &whole);
        if (!whole)
            return cutShort();
    }
    if (!frame || !normal || !inner || screenWidth < 0 || screenWidth > StoredStateCheck::maximumSize)
        return translated("it places the window beyond any screen");
    if (screen < -1 || screen > 1024)
        return translated("it names screen %1, which no desktop has").arg(screen);
    return {};
}

} // namespace

// `columns` matters to a header only.
QString StoredStateCheck::problem(Kind kind, const QByteArray &state, int columns)
{
    switch (kind) {
    case Splitter:
        return splitterProblem(state);
    case Header:
        return headerProblem(state, columns);
    case Geometry:
        return geometryProblem(state);
    }
    // Reached only by a number cast to Kind that none of the cases names.
    return translated("its kind is unknown");
}

QString StoredStateCheck::describe(Kind kind)
{
    switch (kind) {
    case Splitter:
        return translated("the pane sizes");
    case Header:
        return translated("the column layout");
    case Geometry:
        return translated("the window's size and place");
    }
    return {};
}

// Goes through problem() itself, so callers need not check the state first.
QString StoredStateCheck::notice(Kind kind, const QString &where, const QByteArray &state, int columns)
{
    const QString why = problem(kind, state, columns);
    if (why.isEmpty())
        return {};
    // The description opens the sentence, so its first letter is raised; the test keeps an empty
    // description from being indexed.
    QString what = describe(kind);
    if (!what.isEmpty())
        what[0] = what.at(0).toUpper();
    // One arg() call with three texts fills all places in a single pass, so a "%2" within a file
    // name is not taken for a place.
    return translated("%1 saved in %2 cannot be used: %3. The default layout is used instead.").arg(what, where, why);
}
