#pragma once
// Work of the block search that splits into independent tasks: run on a few
// threads, the calling one among them. The results must not depend on which
// thread ran a task, so every task writes only what is its own.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>

// How often a thread that waits for tasks on others asks whether to go on:
// a request to stop is heard at once, and the asking costs next to nothing.
inline constexpr std::chrono::milliseconds kWatchPeriod{25};

// How many threads a split may use.
unsigned SearchThreads();

// Runs task(0) ... task(count - 1), each once, on up to SearchThreads()
// threads, and returns when all have ended. When a task throws, the tasks
// not yet started are skipped and the first exception passes on. Where no
// thread can be started, the calling thread runs them all.
void RunTasks(size_t count, const std::function<void(size_t)>& task);

// Runs task(0) ... task(count - 1), each once, on up to `threads` threads of
// their own while the calling thread calls `watch` about every `period`,
// and returns when all have ended. When `watch` or a task throws, `stop` is
// set (a running task looks at it and ends early), the tasks not yet started
// are skipped, and the first exception passes on once every thread has
// ended. Where no thread can be started, the calling thread runs the tasks
// and calls `watch` after each.
void RunWatched(size_t count, unsigned threads, const std::function<void(size_t)>& task,
                const std::function<void()>& watch, std::chrono::milliseconds period,
                std::atomic<bool>& stop);
