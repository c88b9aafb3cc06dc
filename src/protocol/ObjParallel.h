#pragma once

#include <cstddef>
#include <exception>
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

// Asks the system to back [data, data + bytes) with large pages where it
// can. A fresh page costs a fault on first touch; a mesh of a million
// triangles touches tens of megabytes, and large pages cut those faults by
// a factor of hundreds. Harmless where unsupported.
void AdviseLargePages(const void* data, std::size_t bytes);

template <typename T> void AdviseLargePages(const std::vector<T>& buffer)
{
    AdviseLargePages(buffer.data(), buffer.capacity() * sizeof(T));
}

// Sizes an empty buffer to count copies of fill, advised before its pages
// are first touched.
template <typename T> void AssignWithLargePages(std::vector<T>& buffer, std::size_t count, const T& fill)
{
    buffer.reserve(count);
    AdviseLargePages(buffer);
    buffer.assign(count, fill);
}

} // namespace ObjParallel
