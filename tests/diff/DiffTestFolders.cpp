/*
 * Builds version folders on disk, runs the diff engine over them and loads folders into the map
 * that a rebuilt version is compared with. Data goes from disk through scanned trees into an
 * in-memory body, which comes back as plain bytes. Folder times have to be fixed after the last
 * entry is created, because each creation changes its folder's time.
 */
#include "DiffTestFolders.h"

#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "common/FolderTree.h"
#include "diff/CompareTrees.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace difftest {

namespace {

// Steps lie an hour apart: step 0 is 1,000,000 seconds after the file clock's epoch, step 2 is
// 1,007,200.
fs::file_time_type FixedTime(int step) {
    return fs::file_time_type(std::chrono::seconds(1'000'000 + 3600 * step));
}

Bytes BodyBytes(CBlockMemFile& file) {
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        throw std::runtime_error("short read of the body");
    return bytes;
}

std::unique_ptr<DFSDir> ScanFolder(const std::string& dir) {
    std::unique_ptr<DFSEntry> root = ScanTree(dir);
    if (!root || root->GetType() != DFSEntry::typeFolder)
        throw std::runtime_error("cannot scan " + dir);
    // The type check above makes this cast valid, and release() passes ownership on without
    // freeing the tree.
    return std::unique_ptr<DFSDir>(static_cast<DFSDir*>(root.release()));
}

void Load(const DFSDir& folder, const std::string& dir, const std::string& relative, Folder& out) {
    for (const auto& child : folder.m_children) {
        // Keys join names with a backslash, as the body's paths do, while the disk path below uses
        // a slash.
        const std::string path =
            relative.empty() ? child->m_strName : relative + "\\" + child->m_strName;
        const std::string full = dir + "/" + child->m_strName;
        Entry& entry = out[path];
        entry.attributes = child->m_attributes;
        entry.time = child->m_time;
        // A link has to be tested for before ReadAll, which would open its target; the link's own
        // text becomes the content.
        entry.folder = child->GetType() == DFSEntry::typeFolder;
        if (entry.folder)
            Load(static_cast<const DFSDir&>(*child), full, path, out);
        else if (fs::is_symlink(full))
            entry.content = Text(fs::read_symlink(full).string());
        else
            entry.content = ReadAll(full);
    }
}

} // namespace

void PutFile(const fs::path& path, const Bytes& content, int timeStep) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
    // Closing flushes, so the check below also catches a failed last write. The time is set after
    // that, because a later write would replace it.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
    fs::last_write_time(path, FixedTime(timeStep));
}

void PutFolder(const fs::path& path, int timeStep) {
    fs::create_directories(path);
    fs::last_write_time(path, FixedTime(timeStep));
}

void FixFolderTimes(const fs::path& root, int timeStep) {
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_directory())
            fs::last_write_time(entry.path(), FixedTime(timeStep));
}

Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes RandomBytes(std::mt19937& random, size_t size) {
    Bytes bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes MakeBody(const std::string& oldDir, const std::string& newDir, int32_t criticalSize,
               DiffCallback callback, void* user, const std::function<void()>& afterCompare) {
    auto oldRoot = ScanFolder(oldDir);
    auto newRoot = ScanFolder(newDir);
    DFSDir deleted(oldRoot->m_strName, 0, 0);
    DFSDir added(newRoot->m_strName, 0, 0);
    DFSDir changed(oldRoot->m_strName, 0, 0);
    CompareTrees(*oldRoot, *newRoot, deleted, added, changed);
    // The result trees are complete here, and the new root's path is taken from added from now on.
    newRoot.reset();
    if (afterCompare)
        afterCompare();
    CBlockMemFile body;
    CBigEndianStream stream(body);
    CMkDiff diff(stream, criticalSize, callback, user);
    std::string path;
    // Deletions come first, so that a path that changed its type, such as a link that became a
    // file, is removed before it is added again.
    diff.WriteDeleted(deleted, path);
    diff.WriteAdded(added, added.m_strName, path);
    diff.WriteChanged(changed, changed.m_strName, added.m_strName, path);
    diff.WriteEnd();
    return BodyBytes(body);
}

Bytes DiffOneFile(const std::string& oldPath, const std::string& newPath, int32_t criticalSize,
                  DiffCallback callback, void* user) {
    CBlockMemFile body;
    CBigEndianStream stream(body);
    CMkDiff diff(stream, criticalSize, callback, user);
    // An empty old path gets checksum 0 instead of being opened. No end mark follows, so the
    // result is the data block alone.
    diff.DiffFile(oldPath, oldPath.empty() ? 0 : FileCrc32(oldPath), newPath, FileCrc32(newPath));
    return BodyBytes(body);
}

Folder LoadFolder(const std::string& dir) {
    Folder folder;
    // The scanned tree is a temporary that lives until Load returns.
    Load(*ScanFolder(dir), dir, "", folder);
    return folder;
}

} // namespace difftest
