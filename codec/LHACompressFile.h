#pragma once
// A write-only filter that keeps everything written to it (seeking back and
// overwriting is allowed) and, when finished, writes the compressed container
// of it to a target file.

#include "codec/LHAFile.h"
#include "common/BlockMemFile.h"

#include <cstdint>

class CLHACompressFile : public CLHAFile {
public:
    // `target` receives the container; it is neither flushed nor closed.
    CLHACompressFile(CFile& target, LHAPROGRESSPROC pfnProgress, void* pContext);

    // Compresses everything written and writes the container to the target:
    // the compressed form when it is shorter than the data, else the stored
    // form. The owner calls it once, right before destroying the filter, so
    // that a cancellation (CUserException; the target then receives nothing)
    // or an error reaches it as an exception; destruction itself writes
    // nothing. With m_bAbort set, or once it has run, it does nothing.
    void Finish();

    uint64_t GetPosition() const override { return m_data.GetPosition(); }
    uint64_t Seek(int64_t offset, SeekPosition from) override { return m_data.Seek(offset, from); }
    uint64_t GetLength() override { return m_data.GetLength(); }
    // Not supported: throws CFileException::endOfFile.
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override { m_data.Write(buffer, count); }
    void Flush() override {}

    // Set by an owner that abandons the output: nothing is written at the end.
    bool m_bAbort = false;
    // Threads that find matches in a long input: 0 for one per processor
    // (up to 8), 1 for none besides the caller's. The output is the same.
    unsigned m_nThreads = 0;

private:
    CFile& m_target;
    CBlockMemFile m_data;
    bool m_bFinished = false;
};
