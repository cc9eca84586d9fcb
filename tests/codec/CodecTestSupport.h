#pragma once
// Running the codec filters over byte vectors, and the inputs the tests share.

#include "codec/LHAFile.h"
#include "tests/common/TestFiles.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;
using ProgressLog = std::vector<std::pair<uint32_t, uint32_t>>;

// Records every report; answers zero (cancel) at report number `cancelAt`
// (counting from 1), never when it is 0.
struct ProgressRecorder {
    ProgressLog log;
    size_t cancelAt = 0;
    static unsigned char Callback(const uint32_t* pProgress, void* pContext);
};

// The container that the compressor writes for `data`.
Bytes Compress(const Bytes& data, ProgressRecorder* progress = nullptr);
// The bytes that the decompressor expands from `container`.
Bytes Expand(const Bytes& container, ProgressRecorder* progress = nullptr);

Bytes Repeat(uint8_t byte, size_t count);
using testfiles::RandomBytes;
// English-like words with line breaks: matches of every length and distance.
Bytes Text(size_t count, uint32_t seed);
// Bytes with Fibonacci-weighted frequencies: optimal codes longer than 16 bits.
Bytes Skewed(size_t count);

// A named input of a table of cases, made on demand.
struct Input {
    const char* name;
    std::function<Bytes()> make;
};

// The parts one after the other.
Bytes Concat(std::initializer_list<Bytes> parts);

// Test names show the input's name.
inline void PrintTo(const Input& input, std::ostream* os) {
    *os << input.name;
}
