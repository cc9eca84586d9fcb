#pragma once
// A file seen read-only in memory: the pages come from the system's file
// cache as they are touched, so bytes scattered over a large file are read
// without a system call each.

#include "platform/FileIo.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// A view of the first bytes of an open file. The view may reach past the
// file's end: bytes written to the file later through another handle show
// in it. It stays valid after the handle closes. Someone who shortens the
// file while it is viewed makes the vanished bytes unreadable: Copy reports
// that instead of letting the process die of it.
class FileView {
public:
    FileView() = default;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView();

    // Views the first `length` bytes of `file` (more than it holds now is
    // allowed); a view held before is given up. An empty length views
    // nothing and succeeds. Fails where the file system or the address
    // space cannot give a view: the caller then reads the file instead.
    OsError Map(const NativeFile& file, uint64_t length);
    bool IsMapped() const { return m_pData != nullptr; }
    uint64_t Length() const { return m_nLength; }

    // Copies `count` bytes from `offset` (the range lies within Length())
    // to `out`. False when the file does not hold them, or did not hold
    // some bytes of an earlier copy (it was shortened under the view):
    // what `out` then holds is undefined.
    bool Copy(uint64_t offset, void* out, size_t count);
    // Asks the processor to start loading the bytes from `offset` that a
    // Copy will want soon; a copy from a cold place in a large file waits
    // for memory far longer than it takes. Only a hint: it cannot fail or
    // fault, wherever it points.
    void Prefetch(uint64_t offset, size_t count) const;

private:
    void Unmap();

    const uint8_t* m_pData = nullptr;
    uint64_t m_nLength = 0;
    bool m_bLost = false; // a copy found bytes gone
};

} // namespace platform
