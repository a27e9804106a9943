// Any text a user, a file or a script gives a label (a text drawing, a study's name, a line
// marker, the data tip, the console): what the program writes of it is laid out by Qt at a
// label's width quickly and within a thread's small stack, as a paint would lay it out, and
// writing it again changes nothing. One input in four goes through Qwt's engine too.

#include "FuzzSupport.h"

#include "chart/CachedRichTextEngine.h"
#include "chart/RichTextRewrite.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QTextDocument>
#include <QThread>

#include <qwt_text.h>

#include <ctime>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// 512 KiB, as a thread of the program may have; the sanitizer's frames are several times larger.
constexpr uint kStack = kSanitized ? 4 * 512 * 1024 : 512 * 1024;
// A label's layout takes milliseconds: 50 on a quiet machine, several times more under the
// sanitizer. Counted in the time the laying thread ran, not on the clock, so that a machine
// busy with other work (the replay runs in the whole suite) does not make a text slow.
constexpr qint64 kLayoutMs = kSanitized ? 2000 : 500;

// Milliseconds the calling thread has run; the clock's where a system counts no such time.
qint64 threadMs(const QElapsedTimer &clock)
{
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0)
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#endif
    return clock.elapsed();
}

// The time one layout of `html` at a label's width took on the laying thread.
qint64 layoutMs(const QString &html)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 start = threadMs(clock);
    QTextDocument document;
    document.setHtml(html);
    document.setTextWidth(200);
    document.size();
    return threadMs(clock) - start;
}

// The thread that lays out every input, with a thread's small stack: made once, and its fonts
// loaded before the first input (Qt keeps a font cache per thread), so what an input is timed
// for is its own layout.
QObject *layoutThread()
{
    static QObject *context = [] {
        auto *thread = new QThread;
        thread->setStackSize(kStack);
        thread->start();
        auto *object = new QObject;
        object->moveToThread(thread);
        QMetaObject::invokeMethod(
            object, [] { layoutMs(QStringLiteral("<p><b>a</b> <i>b</i></p><ul><li>c</li></ul><table><tr><td>d</td></tr></table>")); },
            Qt::BlockingQueuedConnection);
        return object;
    }();
    return context;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::application();
    layoutThread();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const QString written = RichTextRewrite::rewrite(text);
    fuzz::check(RichTextRewrite::rewrite(written) == written, "the rewrite of a rewritten text changes it");
    const QString shown = RichTextRewrite::autoText(text);
    fuzz::check(RichTextRewrite::autoText(shown) == shown, "a sink's text changes when it is shown again");
    if (!RichTextRewrite::looksLikeRichText(text)) {
        fuzz::check(shown == RichTextRewrite::plain(text), "plain text is not shown as it stands, up to its cap");
        return 0;
    }
    qint64 elapsed = 0;
    QMetaObject::invokeMethod(layoutThread(), [&] { elapsed = layoutMs(written); }, Qt::BlockingQueuedConnection);
    fuzz::check(elapsed <= kLayoutMs, "a rewritten text takes long to lay out", QString::number(elapsed));
    // The chart's labels take it through Qwt, whose engine lays it out again, three times over:
    // tried on one input in four, picked by its bytes so that a finding replays. The engine
    // keeps what it laid out; it is emptied for the next input, which must not find this one's
    // layout (nor the fuzzer take what the engine keeps for a leak and check the whole heap).
    if (qHash(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size))) % 4 == 0) {
        RichTextRewrite::qwtText(text).textSize(QFont());
        if (CachedRichTextEngine *engine = CachedRichTextEngine::installed())
            engine->clear();
    }
    return 0;
}
