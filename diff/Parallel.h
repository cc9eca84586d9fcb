#pragma once
// Work of the block search that splits into independent tasks: run on a few
// threads, the calling one among them. The results must not depend on which
// thread ran a task, so every task writes only what is its own.

#include <cstddef>
#include <functional>

// How many threads a split may use.
unsigned SearchThreads();

// Runs task(0) ... task(count - 1), each once, on up to SearchThreads()
// threads, and returns when all have ended. When a task throws, the tasks
// not yet started are skipped and the first exception passes on. Where no
// thread can be started, the calling thread runs them all.
void RunTasks(size_t count, const std::function<void(size_t)>& task);
