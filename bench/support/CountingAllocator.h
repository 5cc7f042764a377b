// CountingAllocator: counts every heap allocation made in the process (every
// thread, the C++ runtime, SDL and the GL driver included) by interposing the
// C allocation functions in the benchmark program that links it. It can also
// record where the allocations of a stretch come from, to find their cause.
#pragma once

#include <cstdint>
#include <cstdio>

uint64_t HeapAllocationCount();

// Driver attribution: while on, an allocation whose call stack passes through
// the graphics driver (the GL and EGL dispatch libraries, Mesa's driver and
// the LLVM it compiles with) is counted apart as well, so that a benchmark
// can tell its own allocations from the driver's, which it cannot change.
// Each allocation then costs a stack walk: for stretches that are not timed.
// Start after the driver is loaded; it takes the modules loaded then. A
// trace running meanwhile keeps only the allocations outside the driver.
void StartDriverAttribution();
void StopDriverAttribution();
uint64_t DriverAllocationCount();
// Meanwhile the allocations outside the driver that come through the audio
// library (OpenAL Soft starting a voice, queueing a streamed buffer), which
// the benchmark cannot change either, are counted apart too.
uint64_t AudioLibraryAllocationCount();

// Allocation tracing: between Start and Stop every allocation keeps its call
// stack (up to a fixed number of allocations; the rest are only counted).
// Stop writes each distinct stack once with how often it was seen, frames as
// "module+0xoffset symbol" for addr2line. Off unless started; a benchmark
// starts it when VANTREL_ALLOC_TRACE names a file (see AllocationTraceFile).
// While attributing, the trace keeps only the program's own allocations
// (neither the driver's nor the audio library's).
void StartAllocationTrace();
void StopAllocationTrace(FILE* out);
// Allocations traced from now on are written under this label (a string
// that outlives the trace; null for none), e.g. the part of a run.
void SetAllocationTraceLabel(const char* label);

// The file named by VANTREL_ALLOC_TRACE, opened for writing, or null.
FILE* AllocationTraceFile();
