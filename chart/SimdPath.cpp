/*
 * Picks the widest instruction set that build and processor share, and ranks other paths against
 * it.
 */
#include "chart/SimdPath.h"

namespace {

SimdPath detect()
{
#if VANTOREL_X86_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f"))
        return SimdPath::Avx512;
    if (__builtin_cpu_supports("avx2"))
        return SimdPath::Avx2;
#endif
    return SimdPath::Plain;
}

} // namespace

SimdPath bestSimdPath()
{
    static const SimdPath best = detect();
    return best;
}

// Relies on the enum running from Plain up to Avx512.
bool isSimdPathAvailable(SimdPath path)
{
    // A processor with AVX-512F has AVX2 as well.
    return int(path) <= int(bestSimdPath());
}
