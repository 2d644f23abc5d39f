// SPDX-License-Identifier: MIT
// The operating system's side of choosing code paths by CPU: what the system
// reports the processor can run, for features a compiler cannot test for at
// run time itself. The engine's sources include this header, never the
// system's own.
#ifndef ORV_CPU_OS_H
#define ORV_CPU_OS_H

// True when the CPU runs ARM's NEON vector instructions: as the kernel
// reports it on 32-bit ARM, always on 64-bit ARM, never elsewhere.
bool osCpuHasNeon();

#endif
