#include "chart/ResizeForOverwrite.h"

#include <QtGlobal>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <cstdint>

namespace {

// Lines of a long history fill whole huge pages: one page fault per 2 MiB instead of 512.
void preferHugePages(void *begin, size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const uintptr_t huge = uintptr_t(2) << 20;
    const uintptr_t from = (uintptr_t(begin) + huge - 1) & ~(huge - 1);
    const uintptr_t to = (uintptr_t(begin) + bytes) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), size_t(to - from), MADV_HUGEPAGE);
#else
    Q_UNUSED(begin)
    Q_UNUSED(bytes)
#endif
}

} // namespace

void resizeForOverwrite(QVector<double> &line, int n)
{
    if (n <= 0) {
        line.resize(0);
        return;
    }
    if (line.isDetached() && line.capacity() >= n) {
        line.resize(n); // zero-fills only what it grows by
        return;
    }
    // QVector's own allocation, minus the zero fill of QVector(int).
    QTypedArrayData<double> *d = QTypedArrayData<double>::allocate(size_t(n));
    Q_CHECK_PTR(d);
    d->size = n;
    preferHugePages(d->data(), size_t(n) * sizeof(double));
    line = QVector<double>(QArrayDataPointerRef<double>{d});
}
