#ifdef _WIN32

#include "platform/PageAdvice.h"

// Windows backs memory with large pages only when it is allocated so, with a
// privilege the console does not hold, and maps file pages in as they are
// read; both hints do nothing here.
void PageAdvice::UseLargePages(void*, std::size_t) {}

void PageAdvice::PopulateForReading(void*, std::size_t) {}

#endif
