#pragma once

#include <cstddef>

// Memory the C library's allocator holds free for reuse. After a burst of
// huge bridge snapshots, or teams with huge names leaving, glibc keeps the
// freed space (it returns only the top of each heap, and only above a
// threshold that large frees raise), so the console would stay at its peak
// size for the rest of the run unless it is handed back.

// Free bytes the allocator holds, whether or not they were handed back
// before; 0 where the allocator hands back free memory itself.
std::size_t FreedMemoryHeld();
// Hands the free memory the allocator holds back to the system. Costs a walk
// over the free memory: called now and then, never per message.
void ReturnFreedMemory();
