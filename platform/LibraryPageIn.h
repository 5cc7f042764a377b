// LibraryPageIn: while its owner loads shared libraries, a thread makes the
// pages of each newly loaded library's writable segments present before the
// dynamic loader writes them. The loader fills those segments with relocated
// addresses page by page, and the GL driver's code generator alone has
// megabytes of them: one fault a page on the loading thread, which the window
// waits for. Made present ahead, in batches, on another core, the pages hold
// what the library file holds, exactly what the loader's own first write
// would have copied; nothing is written.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class LibraryPageIn {
public:
    // Notes the libraries already loaded (left alone) and starts the thread.
    LibraryPageIn();
    // Stops the thread: the owner's loading is over.
    ~LibraryPageIn();
    LibraryPageIn(const LibraryPageIn&) = delete;
    LibraryPageIn& operator=(const LibraryPageIn&) = delete;

private:
    void Run();

    std::vector<uintptr_t> seen;  // load addresses of the libraries dealt with
    std::atomic<bool> stop{false};
    std::thread pager;
};
