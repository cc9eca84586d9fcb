/*
 * Compares small hand-built trees with CompareFolders and checks both its return value and the
 * reports it makes. File, Folder and List build the trees, and CRecording turns each report into a
 * line of text, so that one vector comparison covers kind, path, checksums and order.
 */
#include "image/CompareImage.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

class CRecording : public IImageCompareOutput {
public:
    void ReportDeleted(const DFSEntry& entry, const std::string& path) override {
        events.push_back("deleted " + Kind(entry) + " " + path);
    }
    void ReportAdded(const DFSEntry& entry, const std::string& path) override {
        events.push_back("added " + Kind(entry) + " " + path);
    }
    void ReportChanged(const DFSFile& image, const DFSFile& folder,
                       const std::string& path) override {
        events.push_back("changed " + path + " " + std::to_string(image.m_dwCrc) + "->" +
                         std::to_string(folder.m_dwCrc));
    }
    std::vector<std::string> events;

private:
    static std::string Kind(const DFSEntry& entry) {
        return entry.GetType() == DFSEntry::typeFolder ? "folder" : "file";
    }
};

std::unique_ptr<DFSFile> File(const std::string& name, uint32_t crc) {
    auto file = std::make_unique<DFSFile>(name, 0, 0);
    file->m_dwCrc = crc;
    return file;
}

// Takes ownership of the children and adds them in the given order; InsertSorted decides where
// each one lands.
std::unique_ptr<DFSDir> Folder(const std::string& name,
                               std::vector<std::unique_ptr<DFSEntry>> children) {
    auto folder = std::make_unique<DFSDir>(name, 0, 0);
    for (auto& child : children)
        folder->InsertSorted(std::move(child));
    return folder;
}

// A braced initializer list cannot hold these entries, since its elements are const and a
// unique_ptr can only be moved. The fold pushes them from left to right.
template <typename... T> std::vector<std::unique_ptr<DFSEntry>> List(T... entries) {
    std::vector<std::unique_ptr<DFSEntry>> list;
    (list.push_back(std::move(entries)), ...);
    return list;
}

// The root names differ, yet they are neither reported nor part of a path. "same" has checksum 4
// on both sides and stays silent, while "gone" turns from file to folder and counts twice, which
// makes five.
TEST(CompareImage, ReportsPathsBelowTheRootsInMergeOrder) {
    const auto image = Folder("/one/root", List(Folder("a", List(File("x", 1), File("old", 2))),
                                                File("gone", 3), File("same", 4)));
    const auto folder = Folder("/another", List(Folder("a", List(File("x", 9), File("y", 5))),
                                                Folder("gone", {}), File("same", 4)));
    CRecording out;
    EXPECT_EQ(CompareFolders(*image, *folder, out), 5);
    // Folders sort before files, so the new folder "gone" comes first.
    EXPECT_EQ(out.events,
              (std::vector<std::string>{"deleted file a/old", "changed a/x 1->9", "added file a/y",
                                        "added folder gone", "deleted file gone"}));
}

TEST(CompareImage, EqualNamesMeetTheirNamesakesOnceOrdered) {
    // Inserted in opposite orders, as the image reader and the scanner do.
    auto image = Folder("i", List(File("Read", 1), File("read", 2)));
    auto folder = Folder("f", List(File("read", 2), File("Read", 1)));
    // Both trees need this before the comparison: pairing "Read" with "read" would set checksum 1
    // against 2 and look like a change.
    OrderEqualNames(*image);
    OrderEqualNames(*folder);
    CRecording out;
    EXPECT_EQ(CompareFolders(*image, *folder, out), 0);
    EXPECT_TRUE(out.events.empty());
}

} // namespace
