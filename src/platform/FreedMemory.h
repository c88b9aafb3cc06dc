#pragma once

// The C library keeps memory freed after a burst of large allocations (a
// stream of snapshots of a thousand teams with long names) for later use,
// per thread, often a hundred megabytes and more that the console would then
// hold for the rest of its run. Hands what is free back to the system. Costs
// a few milliseconds: for after such a burst, not for every frame.
void ReturnFreedMemory();
