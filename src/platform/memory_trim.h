#pragma once

// Gives the C library's free memory back to the system. glibc keeps the pages
// of freed blocks for later allocations: after a list of 50,000 claims is
// read, the freed answer and its pieces (about 200 MB) would otherwise stay
// resident as long as the process runs. Elsewhere than glibc both do nothing.
struct MemoryTrim {
    // Trims now, on the calling thread. It walks every arena and takes tens
    // of milliseconds after a big list: not for the GUI thread.
    static void trimNow();
    // Trims on a worker thread once the work a list load leaves behind (the
    // replaced lists and rows, freed on workers) has had time to end. Calls
    // within that pause fold into one trim. Call it from a thread with an
    // event loop.
    static void trimSoon();
};
