#pragma once
// Independent tasks run on a few threads, the calling one among them.

#include <cstddef>
#include <functional>

namespace platform {

// Runs task(0) ... task(count - 1), each once, on up to `threads` threads,
// and returns when all have ended. When a task throws, the tasks not yet
// started are skipped and the first exception passes on. Where no thread can
// be started, the calling thread runs them all.
void RunTasksOn(unsigned threads, size_t count, const std::function<void(size_t)>& task);

} // namespace platform
