// The heap memory that a decoding thread takes its planes from.
#pragma once

namespace Orvex::Sidtool {

// Where the system offers transparent huge pages on request, marks the heap of
// the calling thread for them: a strip's planes then fault in 2 MiB at a time
// instead of 4 KiB. Each thread of glibc's malloc has a heap of its own, so
// every decoding thread calls it once. Does nothing elsewhere.
void prefer_huge_pages_for_thread_heap();

}  // namespace Orvex::Sidtool
