#pragma once
// What the front ends of the diff maker decide around a run: the critical
// size handed to it and the message that its completion code shows.

#include <cstdint>

// Start's critical size in bytes: the size asked for in megabytes, or a
// third of the physical memory when nothing (0) or more than that was
// asked. The engine counts it in signed 32 bits, so it stays below 2 GiB.
uint32_t CriticalBytes(int32_t criticalSizeMb, uint64_t physicalMemory);

// The critical size rounded to whole megabytes, as message 106 shows it.
int32_t CriticalSizeInMb(uint32_t criticalBytes);

// True for the sizes that the dialog's field accepts (0 to 1024 MB).
bool IsValidCriticalSize(int32_t criticalSizeMb);

// The string a completion code shows; 0 for success, which shows none. A
// run that was asked to stop shows "cancelled" whatever failure it reports.
unsigned CompletionMessageId(int code, bool cancelRequested);
