#pragma once

// The instruction-set paths of the chart's numeric kernels. Every build has the plain path,
// written in standard C++; builds for x86 with GCC or Clang add AVX2 and AVX-512 paths, taken
// when the processor has them. All paths give bit-identical results.
enum class SimdPath { Plain, Avx2, Avx512 };

// The fastest path this build and processor offer (decided once).
SimdPath bestSimdPath();
bool isSimdPathAvailable(SimdPath path);

// The x86 paths need GCC's or Clang's vector extensions and target attributes; a build may
// leave them out with -DVANTOREL_X86_KERNELS=0.
#ifndef VANTOREL_X86_KERNELS
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VANTOREL_X86_KERNELS 1
#else
#define VANTOREL_X86_KERNELS 0
#endif
#endif
