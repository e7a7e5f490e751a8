// The C library's heap, tuned for a search that holds a whole collection in
// memory at once.
#pragma once

namespace pchdupes::platform {

// Sets the C library's allocator up for a search, which makes a few small
// objects per patch on each of its loading threads and a few large arrays
// that grow. glibc would give each thread a heap of its own that grows a page
// at a time, with a system call for every step, and would map every large
// array afresh each time it grows, each new page faulted in one by one. So:
// one heap for all threads, grown 64 MiB at a time, and arrays below 32 MiB
// kept in it. Only address space is taken ahead; pages become memory when
// touched. For the whole process, and for good; where the allocator has no
// such settings, nothing happens.
void TuneHeapForSearch();

// Asks the system to back what the heap has grown by since the last call with
// huge pages, where it can. A search grows the heap by hundreds of megabytes
// of small objects, and on some machines (virtual ones above all) faulting
// them in one 4 KiB page at a time is a large part of a search's time. To be
// called often while the heap grows (after each patch read, say): it costs
// next to nothing when the heap has not grown, and pages touched before it
// are faulted in as usual. Does nothing before TuneHeapForSearch, or where
// the allocator has no such heap.
void MarkHeapGrowthForHugePages();

}  // namespace pchdupes::platform
