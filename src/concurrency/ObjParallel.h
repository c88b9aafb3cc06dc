#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

// Shared means of the venue mesh import for spreading work over the cores
// and for keeping its large buffers cheap to touch.
namespace ObjParallel {

// Cores available to one import (at least 1).
unsigned WorkerCount();

// Runs work(i) for every i in 0 .. count - 1, index 0 on the calling thread
// and every other index on a thread of its own, and returns when all are
// done. An exception escapes from the lowest index that threw, so a caller
// that cuts its input into runs in order reports the earliest failure, as
// one pass from the start would. Where no thread can be started the
// remaining indices run on the calling thread.
template <typename Work> void For(std::size_t count, Work&& work)
{
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](std::size_t i) {
        try {
            work(i);
        } catch (...) {
            failures[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(count > 0 ? count - 1 : 0);
    std::size_t started = 1;
    try {
        for (; started < count; ++started) {
            threads.emplace_back(run, started);
        }
    } catch (const std::system_error&) {
    }
    if (count > 0) {
        run(0);
    }
    for (std::size_t i = started; i < count; ++i) {
        run(i);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

// Size of one large page of memory.
constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// The system's hints about memory, which the import gives through these
// functions so that it makes no system call of its own. The program installs
// the platform's hints (PageAdvice) before its first import; without them the
// import asks nothing, which costs speed, never a different mesh.
struct MemoryHints
{
    using Hint = void (*)(void* data, std::size_t bytes);
    // Given whole large pages, aligned to their size.
    Hint useLargePages = nullptr;
    // Given a range that starts at a small-page boundary.
    Hint populateForReading = nullptr;
};
void UseMemoryHints(const MemoryHints& hints);

// Asks the system to back [data, data + bytes) with large pages where it
// can. A fresh page costs a fault on first touch; a mesh of a million
// triangles touches tens of megabytes, and large pages cut those faults by
// a factor of hundreds. Harmless where unsupported or not installed.
void AdviseLargePages(const void* data, std::size_t bytes);

// Maps the pages of [data, data + bytes) that already hold file data (a
// memory-mapped file in the page cache) in one request, instead of one fault
// per few pages while reading. Harmless where unsupported or not installed.
void PrepareForReading(const void* data, std::size_t bytes);

// Touches every page of [data, data + bytes) once, from several threads for
// a buffer of several large pages: the system clears each fresh page on its
// first touch, and clearing tens of megabytes on one core takes longer than
// the import's own work on them.
void TouchPages(void* data, std::size_t bytes);

template <typename T, typename Allocator> void AdviseLargePages(const std::vector<T, Allocator>& buffer)
{
    AdviseLargePages(buffer.data(), buffer.capacity() * sizeof(T));
}

// Sizes an empty buffer to count copies of fill, advised before its pages
// are first touched.
template <typename T, typename Allocator>
void AssignWithLargePages(std::vector<T, Allocator>& buffer, std::size_t count, const T& fill)
{
    buffer.reserve(count);
    AdviseLargePages(buffer);
    TouchPages(buffer.data(), buffer.capacity() * sizeof(T));
    buffer.assign(count, fill);
}

// Allocates buffers of half a large page or more in whole, aligned large
// pages with the advice above, so that even a buffer of one or two large
// pages gets them (a plain allocation that size rarely holds an aligned one).
template <typename T> class LargePageAllocator
{
public:
    using value_type = T;

    LargePageAllocator() = default;
    template <typename U> LargePageAllocator(const LargePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count)
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLargePageBytes / 2) {
            return std::allocator<T>{}.allocate(count);
        }
        const std::size_t rounded = RoundedUp(bytes);
        void* data = ::operator new (rounded, std::align_val_t{kLargePageBytes});
        AdviseLargePages(data, rounded);
        return static_cast<T*>(data);
    }

    void deallocate(T* data, std::size_t count) noexcept
    {
        const std::size_t bytes = count * sizeof(T);
        if (bytes < kLargePageBytes / 2) {
            std::allocator<T>{}.deallocate(data, count);
            return;
        }
        ::operator delete (data, std::align_val_t{kLargePageBytes});
    }

    template <typename U> bool operator==(const LargePageAllocator<U>&) const noexcept { return true; }

private:
    static std::size_t RoundedUp(std::size_t bytes)
    {
        return (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    }
};

// A working list of the import that may grow large.
template <typename T> using LargeBuffer = std::vector<T, LargePageAllocator<T>>;

} // namespace ObjParallel
