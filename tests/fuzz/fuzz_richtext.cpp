// Any text a user, a file or a script gives a label (a text drawing, a study's name, a line
// marker, the data tip, the console): the bound decides at once, and a text it lets through as
// rich text is laid out by Qt at a label's width quickly and within a thread's small stack, as a
// paint would lay it out.

#include "FuzzSupport.h"

#include "chart/RichTextBound.h"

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
// A label's layout takes milliseconds; under the sanitizer and a busy machine many times more.
constexpr qint64 kLayoutMs = kSanitized ? 2000 : 500;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    fuzz::application();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    if (!RichTextBound::fits(text)) {
        fuzz::check(RichTextBound::format(text) == Qt::PlainText, "a text past the bound is not shown as plain text");
        return 0;
    }
    fuzz::check(RichTextBound::format(text) == Qt::AutoText, "a text within the bound is not shown as it is");
    if (!RichTextBound::showsAsRichText(text))
        return 0;
    qint64 elapsed = 0;
    QThread *thread = QThread::create([&] {
        QElapsedTimer clock;
        clock.start();
        QTextDocument document;
        document.setHtml(text);
        document.setTextWidth(200);
        document.size();
        elapsed = clock.elapsed();
    });
    thread->setStackSize(kStack);
    thread->start();
    thread->wait();
    delete thread;
    fuzz::check(elapsed <= kLayoutMs, "a text within the bound takes long to lay out", QString::number(elapsed));
    // The chart's labels take it through Qwt.
    RichTextBound::qwtText(text).textSize(QFont());
    return 0;
}
