#include "patch/OldVersion.h"

#include "common/DiskFile.h"
#include "common/ReusedBuffer.h"
#include "patch/TargetFiles.h"
#include "platform/FileView.h"

#include <algorithm>
#include <cstring>

namespace {

// The old version read in blocks kept in a few slots, the least recently used
// one refilled: copies jump around near where the previous ones read, and a
// short copy must not cost a refill of everything around it.
class COldVersionCache : public IOldVersion {
public:
    static constexpr size_t kBlockSize = 64 * 1024;
    static constexpr size_t kSlots = 16;

    COldVersionCache(CFile& file, CReusedBuffer& blocks)
        : m_file(file), m_nLength(file.GetLength()), m_pBlocks(blocks.Take(kSlots * kBlockSize)) {}
    COldVersionCache(std::unique_ptr<CFile> file, CReusedBuffer& blocks)
        : COldVersionCache(*file, blocks) {
        m_pOwned = std::move(file);
    }

    uint64_t Length() const override { return m_nLength; }

    size_t Read(uint64_t offset, uint8_t* out, size_t count) override {
        size_t done = 0;
        while (done < count) {
            const Slot& slot = Fetch(offset + done);
            const size_t within = static_cast<size_t>(offset + done - slot.start);
            if (within >= slot.fill)
                break;
            const size_t piece = std::min(count - done, slot.fill - within);
            std::memcpy(out + done, BlockOf(slot) + within, piece);
            done += piece;
        }
        return done;
    }

private:
    struct Slot {
        uint64_t start = UINT64_MAX;
        size_t fill = 0;
        uint64_t lastUse = 0;
    };

    uint8_t* BlockOf(const Slot& slot) const {
        return m_pBlocks + kBlockSize * static_cast<size_t>(&slot - m_slots);
    }

    const Slot& Fetch(uint64_t offset) {
        const uint64_t start = offset - offset % kBlockSize;
        Slot* victim = &m_slots[0];
        for (Slot& slot : m_slots) {
            if (slot.start == start) {
                slot.lastUse = ++m_nUses;
                return slot;
            }
            if (slot.lastUse < victim->lastUse)
                victim = &slot;
        }
        victim->start = UINT64_MAX; // not valid while it is being read
        m_file.Seek(static_cast<int64_t>(start), CFile::begin);
        victim->fill = m_file.Read(BlockOf(*victim), kBlockSize);
        victim->start = start;
        victim->lastUse = ++m_nUses;
        return *victim;
    }

    std::unique_ptr<CFile> m_pOwned; // null when the caller keeps the file
    CFile& m_file;
    uint64_t m_nLength;
    uint8_t* m_pBlocks; // room for every slot's block
    Slot m_slots[kSlots];
    uint64_t m_nUses = 0;
};

// A file the slots hold whole is read once through them anyway; a view
// would only add the cost of making it.
constexpr uint64_t kViewedFrom = COldVersionCache::kBlockSize * COldVersionCache::kSlots + 1;

class COldVersionView : public IOldVersion {
public:
    // False where no view can be had. The view keeps the file's data
    // reachable after the handle closes.
    bool Map(const CDiskFile& file, uint64_t length) {
        return m_view.Map(file.Handle(), length) == 0;
    }

    uint64_t Length() const override { return m_view.Length(); }

    size_t Read(uint64_t offset, uint8_t* out, size_t count) override {
        if (offset >= m_view.Length())
            return 0;
        const auto available =
            static_cast<size_t>(std::min<uint64_t>(count, m_view.Length() - offset));
        return m_view.Copy(offset, out, available) ? available : 0;
    }

    void Prefetch(uint64_t offset, size_t count) const override { m_view.Prefetch(offset, count); }

private:
    platform::FileView m_view;
};

} // namespace

std::unique_ptr<IOldVersion> OpenOldVersion(const platform::SafeFolder& folder,
                                            const std::string& relative, CReusedBuffer& blocks) {
    std::unique_ptr<CDiskFile> file = OpenTargetFile(folder, relative);
    const uint64_t length = file->GetLength();
    if (length >= kViewedFrom) {
        auto view = std::make_unique<COldVersionView>();
        if (view->Map(*file, length))
            return view;
    }
    return std::make_unique<COldVersionCache>(std::move(file), blocks);
}

std::unique_ptr<IOldVersion> CacheOldVersion(CFile& file, CReusedBuffer& blocks) {
    return std::make_unique<COldVersionCache>(file, blocks);
}
