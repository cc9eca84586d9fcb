/*
 * Runs the codec filters entirely in memory and makes the repeatable inputs that the tests feed
 * them. Compress writes the data into a filter over a memory file, finishes it and reads the
 * target back; Expand goes the other way, from a source file through the extracting filter. An
 * optional recorder travels as the callback's context and logs each report. The generated inputs
 * depend only on their arguments, so a failing case can be repeated.
 */
#include "CodecTestSupport.h"

#include "codec/LHACompressFile.h"
#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"

#include <random>
#include <string>

namespace {

// Read may deliver less than asked, so it is repeated until the file's length is reached. A read
// of zero bytes ends the loop, and the result shrinks to what really arrived.
Bytes ReadAll(CFile& file) {
    Bytes bytes(file.GetLength());
    file.SeekToBegin();
    size_t got = 0;
    while (got < bytes.size()) {
        const size_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n == 0)
            break;
        got += n;
    }
    bytes.resize(got);
    return bytes;
}

// The callback dereferences its context, so without a recorder there must be no callback either.
LHAPROGRESSPROC CallbackOf(ProgressRecorder* progress) {
    return progress ? &ProgressRecorder::Callback : nullptr;
}

} // namespace

unsigned char ProgressRecorder::Callback(const uint32_t* pProgress, void* pContext) {
    auto* self = static_cast<ProgressRecorder*>(pContext);
    self->log.emplace_back(pProgress[0], pProgress[1]);
    // The report is logged before this test, so the size is at least 1 and a cancelAt of 0 never
    // matches. The cancelled report stays in the log.
    return self->log.size() == self->cancelAt ? 0 : 1;
}

Bytes Compress(const Bytes& data, ProgressRecorder* progress) {
    CBlockMemFile target(4096);
    CLHACompressFile filter(target, CallbackOf(progress), progress);
    filter.Write(data.data(), data.size());
    // The container is written here; before this call the target is still empty.
    filter.Finish();
    return ReadAll(target);
}

Bytes Expand(const Bytes& container, ProgressRecorder* progress) {
    CBlockMemFile source(4096);
    source.Write(container.data(), container.size());
    source.SeekToBegin();
    CLHAExtractFile file(source, CallbackOf(progress), progress);
    return ReadAll(file);
}

Bytes Repeat(uint8_t byte, size_t count) {
    return Bytes(count, byte);
}

Bytes Text(size_t count, uint32_t seed) {
    static const char* const kWords[] = {"the",    "patch",   "folder", "of",   "a",
                                         "diff",   "version", "file",   "and",  "changed",
                                         "target", "to",      "block",  "data", "compressed"};
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < count) {
        const std::string word = kWords[random() % std::size(kWords)];
        bytes.insert(bytes.end(), word.begin(), word.end());
        bytes.push_back(random() % 11 == 0 ? '\n' : ' ');
    }
    // Whole words are appended until the count is reached or passed, so the last one may be cut.
    bytes.resize(count);
    return bytes;
}

Bytes Skewed(size_t count) {
    // Symbol k appears about fib(k) times per period: a Huffman tree as deep
    // as there are symbols.
    Bytes period;
    uint32_t a = 1, b = 1;
    for (uint8_t symbol = 0; symbol < 24; ++symbol) {
        period.insert(period.end(), a, static_cast<uint8_t>(symbol * 7 + 1));
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    // Random draws keep the weights of the period but scatter its long runs of equal bytes, which
    // would otherwise turn into matches.
    std::mt19937 random(7);
    Bytes bytes(count);
    for (auto& byte : bytes)
        byte = period[random() % period.size()];
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
