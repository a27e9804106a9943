/* The temporary arrays that TA-Lib's functions allocate on every call (MACD's two averages,
 * STOCH's work buffer, ...) are as long as the history. Fresh multi-megabyte blocks come back
 * from the allocator as new pages, and touching them costs more than the arithmetic, so the
 * TA-Lib sources are built with their malloc and free routed here (see TaLib.cmake): a freed
 * large block is kept and handed to the next request it fits, whatever the allocator's own
 * tuning. Small blocks pass straight through. */

#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#define SCRATCH_MIN ((size_t)64 * 1024)
#define SCRATCH_SLOTS 8
#define SCRATCH_KEPT_MAX ((size_t)256 * 1024 * 1024)

/* Every block carries its usable size in front, kept at the allocator's alignment. */
typedef union {
    size_t size;
    max_align_t align;
} Header;

static atomic_flag lock = ATOMIC_FLAG_INIT;
static Header *kept[SCRATCH_SLOTS];
static size_t keptBytes;
static atomic_long freshBlocks;

static void acquire(void)
{
    while (atomic_flag_test_and_set_explicit(&lock, memory_order_acquire)) {
    }
}

static void release(void)
{
    atomic_flag_clear_explicit(&lock, memory_order_release);
}

void *vantorel_talib_malloc(size_t size)
{
    if (size >= SCRATCH_MIN) {
        /* The smallest kept block that fits and wastes no more than the request itself. */
        Header *found = NULL;
        int slot = -1;
        acquire();
        for (int i = 0; i < SCRATCH_SLOTS; ++i) {
            Header *h = kept[i];
            if (h && h->size >= size && h->size / 2 <= size && (!found || h->size < found->size)) {
                found = h;
                slot = i;
            }
        }
        if (found) {
            kept[slot] = NULL;
            keptBytes -= found->size;
        }
        release();
        if (found)
            return found + 1;
        atomic_fetch_add(&freshBlocks, 1);
    }
    Header *h = (Header *)malloc(sizeof(Header) + size);
    if (!h)
        return NULL;
    h->size = size;
    return h + 1;
}

void vantorel_talib_free(void *p)
{
    if (!p)
        return;
    Header *h = (Header *)p - 1;
    if (h->size >= SCRATCH_MIN) {
        Header *evicted = h;
        acquire();
        if (keptBytes + h->size <= SCRATCH_KEPT_MAX) {
            /* An empty slot, else the smallest block kept if this one is larger. */
            int slot = -1;
            for (int i = 0; i < SCRATCH_SLOTS && slot < 0; ++i)
                if (!kept[i])
                    slot = i;
            if (slot < 0) {
                for (int i = 0; i < SCRATCH_SLOTS; ++i)
                    if (kept[i]->size < h->size && (slot < 0 || kept[i]->size < kept[slot]->size))
                        slot = i;
            }
            if (slot >= 0) {
                evicted = kept[slot];
                if (evicted)
                    keptBytes -= evicted->size;
                kept[slot] = h;
                keptBytes += h->size;
            }
        }
        release();
        free(evicted);
        return;
    }
    free(h);
}

/* Blocks of the scratch size that had to come from the allocator: stays put while the same
 * runs are repeated. */
long vantorel_talib_fresh_blocks(void)
{
    return atomic_load(&freshBlocks);
}
