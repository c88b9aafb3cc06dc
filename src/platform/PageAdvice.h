#pragma once

#include <cstddef>

// Hints to the system about how the pages of a large buffer will be used,
// which the venue mesh import gives for its buffers of tens of megabytes.
// Hints only: a system without them does nothing, and nothing but speed
// depends on them. The caller aligns the ranges as each function says.
namespace PageAdvice {

// [data, data + bytes) is whole large pages, aligned to their size: back it
// with large pages where the system can, so that touching it costs one fault
// per large page instead of one per small page.
void UseLargePages(void* data, std::size_t bytes);

// [data, data + bytes) starts at a small-page boundary: map in one request
// the pages that already hold file data (a memory-mapped file in the page
// cache), instead of one fault per few pages while reading.
void PopulateForReading(void* data, std::size_t bytes);

} // namespace PageAdvice
