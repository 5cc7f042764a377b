// HeapPolicy: how the C library's allocator treats small freed blocks, for
// code that frees many of them at a high rate.
#pragma once

// Small freed blocks merge with their free neighbours at once instead of
// waiting in quick lists for a later merge: a library that makes and frees
// thousands of small blocks per call then gets them back next to each other
// on the next call, even on a heap churned by everything else, rather than
// from wherever such blocks were last freed. Small blocks freed and made
// again at once still come from the per-thread cache. Process-wide; safe at
// any time.
void MergeSmallFreedBlocks();
