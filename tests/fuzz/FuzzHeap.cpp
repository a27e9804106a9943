// AddressSanitizer's heap for the fuzz programs. By default freed memory waits in a quarantine of
// 256 MB and every block is filled as it is handed out: with the many short-lived blocks of some
// kilobytes that a parse, a rewrite or a layout takes, each input then touches fresh pages, most
// of its cost. A smaller quarantine still catches a use after a free within an input. Pages freed
// stay with the process: given back to the system, each would be faulted in again at the next
// input. ASAN_OPTIONS set in the environment still take precedence.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:max_malloc_fill_size=0:allocator_release_to_os_interval_ms=-1";
}
