// Any text a user, a file or a script gives a label (a text drawing, a study's name, a line
// marker, the data tip, the console): what the program writes of it is laid out by Qt at a
// label's width quickly and within a thread's small stack, as a paint would lay it out, and
// writing it again changes nothing.

#include "FuzzSupport.h"

#include "chart/RichTextRewrite.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QThread>

#include <qwt_text.h>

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
// sanitizer or beside other work (the replay runs in the whole suite).
constexpr qint64 kLayoutMs = kSanitized ? 2000 : 500;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::application();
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
    QThread *thread = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        QTextDocument document;
        document.setHtml(written);
        document.setTextWidth(200);
        document.size();
        elapsed = clock.elapsed();
    });
    thread->setStackSize(kStack);
    thread->start();
    thread->wait();
    delete thread;
    fuzz::check(elapsed <= kLayoutMs, "a rewritten text takes long to lay out", QString::number(elapsed));
    // The chart's labels take it through Qwt.
    RichTextRewrite::qwtText(text).textSize(QFont());
    return 0;
}
