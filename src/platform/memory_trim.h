#pragma once

// Gives the C library's free memory back to the system. glibc keeps the pages
// of freed blocks for later allocations: after a list of 50,000 claims is
// read, the freed answer and its pieces (about 200 MB) would otherwise stay
// resident as long as the process runs. Elsewhere than glibc both do nothing.
struct MemoryTrim {
    // Trims now, on the calling thread. It walks every arena and takes tens
    // of milliseconds after a big list: not for the GUI thread.
    static void trimNow();
    // Trims on a worker thread after a short pause in which nothing asked
    // again: requests within it (a list, the rows it replaced, the activity
    // log of the same sign-in) fold into one trim. Ask once the frees it is
    // for have ended, not when they are handed on: a trim before them gives
    // back little. Any thread may ask.
    static void trimSoon();
    // How many trims have ended so far: tests wait for the next one.
    static unsigned trimsRun();
};
