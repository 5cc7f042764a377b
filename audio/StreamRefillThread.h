// StreamRefillThread: the one thread that refills the rings of every
// streaming sound. It sleeps until a ring reports a finished block, then
// gives each stream with a block due one refill step. It starts with the
// first stream and ends with the last.
#pragma once

class StreamingSound;

namespace StreamRefillThread {
void Add(StreamingSound* stream);
// Once this returns, the thread no longer touches the stream.
void Remove(StreamingSound* stream);
// Refill threads running in the process (0 or 1).
int LiveCount();
}  // namespace StreamRefillThread
