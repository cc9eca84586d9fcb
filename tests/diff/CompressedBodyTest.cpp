// The engine writes its body through the compressing filter, as the diff run
// does (it seeks and asks positions of the filter, not of a plain file); the
// expanded body must rebuild the new version.

#include "DiffTestFolders.h"
#include "codec/LHACompressFile.h"
#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"
#include "diff/CompareTrees.h"

#include <gtest/gtest.h>

namespace difftest {
namespace {

// Scans both folders, lets CompareTrees sort their differences into three trees, writes these as
// one compressed body and returns it expanded. The writes run deleted, added, changed, end mark,
// and ApplyBody later replays the items in that order.
Bytes ExpandedBody(const std::string& oldDir, const std::string& newDir, int32_t criticalSize) {
    auto oldRoot = ScanTree(oldDir);
    auto newRoot = ScanTree(newDir);
    auto& oldFolder = static_cast<DFSDir&>(*oldRoot);
    auto& newFolder = static_cast<DFSDir&>(*newRoot);
    DFSDir deleted(oldFolder.m_strName, 0, 0);
    DFSDir added(newFolder.m_strName, 0, 0);
    DFSDir changed(oldFolder.m_strName, 0, 0);
    CompareTrees(oldFolder, newFolder, deleted, added, changed);

    CBlockMemFile store;
    {
        // These objects work on the store by reference, so the inner block ends their lives before
        // the store is read back.
        CLHACompressFile compressor(store, nullptr, nullptr);
        CBigEndianStream stream(compressor);
        CMkDiff diff(stream, criticalSize, nullptr, nullptr);
        std::string path;
        diff.WriteDeleted(deleted, path);
        diff.WriteAdded(added, added.m_strName, path);
        diff.WriteChanged(changed, changed.m_strName, added.m_strName, path);
        diff.WriteEnd();
        compressor.Finish();
    }
    // Writing left the store's position behind the data, so it is rewound before the extractor
    // reads.
    store.SeekToBegin();
    CLHAExtractFile expanded(store, nullptr, nullptr);
    Bytes body(static_cast<size_t>(expanded.GetLength()));
    expanded.SeekToBegin();
    EXPECT_EQ(expanded.Read(body.data(), body.size()), body.size());
    return body;
}

TEST(CompressedBody, RebuildsTheNewVersionWithBothStrategies) {
    std::mt19937 random(77);
    TempFolder dir;
    const fs::path oldDir = dir.Path() / "old";
    const fs::path newDir = dir.Path() / "new";
    const Bytes big = RandomBytes(random, 300000);
    Bytes bigChanged = big;
    // Flips one byte in every 7000, 43 in all, leaving equal runs of 6999 bytes to copy.
    for (size_t k = 0; k < bigChanged.size(); k += 7000)
        bigChanged[k] ^= 0xA5;
    PutFile(oldDir / "bin" / "app.bin", big);
    PutFile(newDir / "bin" / "app.bin", bigChanged);
    PutFile(oldDir / "doc.txt", Text("first edition of the manual"));
    PutFile(newDir / "doc.txt", Text("second edition of the manual, longer"));
    PutFile(newDir / "added" / "data.bin", RandomBytes(random, 50000));
    PutFile(oldDir / "gone.txt", Text("removed"));
    // Comes after the last write, because adding a file can change its folder's time and Entry's
    // comparison includes times.
    FixFolderTimes(oldDir);
    FixFolderTimes(newDir);

    // With 100000 the app.bin pair, 600000 bytes together, is streamed, while the tiny doc.txt
    // pair stays below the limit.
    for (const int32_t critical : {0x7FFFFFFF, 100000}) {
        Folder folder = LoadFolder(oldDir.string());
        ApplyBody(ReadBody(ExpandedBody(oldDir.string(), newDir.string(), critical)), folder);
        EXPECT_EQ(folder, LoadFolder(newDir.string())) << critical;
    }
}

} // namespace
} // namespace difftest
