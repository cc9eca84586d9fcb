#pragma once
// The in-memory folder tree: one node per folder and per file with its name,
// last-write time, packed attributes and, for files, size and CRC-32, plus a
// second set of "new" values that the folder comparison fills in.
//
// Children are kept folders first, then by name without regard to case
// (CompareNamesNoCase); the comparisons of diff and image rely on it.
//
// Symbolic links are entries of their own and never followed: a link (to a
// file, to a folder, or to nothing) is a file node with packedLink set whose
// content is the link's text, so a scan never leaves its tree and never
// loops. The root path itself is followed when it is a link: the user named
// it. Devices, pipes and sockets are never opened (so a scan never blocks).

#include "common/PackedAttributes.h"
#include "platform/FileSystem.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

using FileTime = platform::FileTime;

// What a scan meets that it cannot take in as it is. Without a callback for
// them they are handled quietly: the entry is left out, a folder counts as
// empty from where its listing failed, a file gets the CRC 0xFFFFFFFF.
enum class ScanIssue {
    dotEntry,         // a name that begins with '.': left out, as always
    specialEntry,     // a device, pipe or socket: left out
    unreadableEntry,  // an entry that cannot be described: left out
    unreadableFolder, // a folder that cannot be listed, or not to its end
    unreadableFile,   // a file or link whose content cannot be read
};

// Called for every issue with the entry's full path and the system's reason
// (0 for a dot or special entry). Returning false stops the scan, which then
// yields no tree.
using ScanIssueCallback = bool (*)(const char* path, ScanIssue issue, platform::OsError error,
                                   void* user);

// Called for every entry, the root included, before the entry is handled
// (for a folder before its listing is read, for a file before its CRC is
// computed), with its full path and type (1 folder, 2 file). Returning
// false stops the scan, which then yields no tree.
using ScanCallback = bool (*)(const char* path, int type, void* user);

// Case-insensitive name order: 'A'..'Z' folded to lower case, bytes
// compared as unsigned values. Negative, zero or positive like strcmp.
int CompareNamesNoCase(std::string_view a, std::string_view b);

// The callbacks of one scan and their user pointer; either may be null.
struct ScanHooks {
    ScanCallback callback = nullptr;
    ScanIssueCallback issue = nullptr;
    void* user = nullptr;
};

class DFSEntry {
public:
    enum Type { typeFolder = 1, typeFile = 2 };

    // The low byte of `attributes` is the packed set; a time of 0 means none.
    DFSEntry(std::string name, FileTime time, uint32_t attributes);
    DFSEntry(const DFSEntry&) = delete;
    DFSEntry& operator=(const DFSEntry&) = delete;
    virtual ~DFSEntry() = default;

    virtual int GetType() const = 0;
    // Fills the node from the disk; `parentPath` is the full path of the
    // folder that holds it. False when a callback asked to stop.
    virtual bool Scan(const ScanHooks& hooks, const std::string& parentPath) = 0;

    void SetName(std::string name) { m_strName = std::move(name); }
    void SetNewState(FileTime time, uint32_t attributes);

    // Sort order: type first (folders before files), then CompareNamesNoCase.
    bool IsBefore(const DFSEntry& other) const;
    bool IsAfter(const DFSEntry& other) const { return other.IsBefore(*this); }
    bool IsAtOrAfter(const DFSEntry& other) const { return !IsBefore(other); }

    std::string m_strName; // one component; for a scanned root the full path
    FileTime m_time;
    FileTime m_newTime;
    uint8_t m_attributes;
    uint8_t m_newAttributes;
    bool m_bSameContent = false;
};

class DFSDir : public DFSEntry {
public:
    DFSDir(std::string name, FileTime time, uint32_t attributes)
        : DFSEntry(std::move(name), time, attributes) {}

    int GetType() const override { return typeFolder; }
    // Lists the folder and scans every entry whose name does not begin with
    // '.'. A folder that cannot be listed is an issue (quietly: an empty
    // folder, not a failure).
    bool Scan(const ScanHooks& hooks, const std::string& parentPath) override;

    // Inserts before the first child that does not sort before `child`, so an
    // equal child goes in front of the existing equal one.
    void InsertSorted(std::unique_ptr<DFSEntry> child);

    std::list<std::unique_ptr<DFSEntry>> m_children;
    bool m_bWhole = false; // the folder exists only in the old version
};

class DFSFile : public DFSEntry {
public:
    DFSFile(std::string name, FileTime time, uint32_t attributes)
        : DFSEntry(std::move(name), time, attributes) {}

    int GetType() const override { return typeFile; }
    bool IsLink() const { return (m_attributes & packedLink) != 0; }
    // Computes the CRC of the content (of a link, its text); an unreadable
    // file is an issue and gets 0xFFFFFFFF.
    bool Scan(const ScanHooks& hooks, const std::string& parentPath) override;

    uint32_t m_dwCrc = 0;
    uint32_t m_dwNewCrc = 0;
    uint32_t m_dwSize = 0; // the low 32 bits of the size
    uint32_t m_dwNewSize = 0;
};

// Creates a DFSDir when `attributes` has platform::attrFolder, else a DFSFile
// of `size`, packs the attributes and scans it below `parentPath`. Nothing
// when the scan was stopped.
std::unique_ptr<DFSEntry> MakeEntry(const ScanHooks& hooks, const std::string& parentPath,
                                    const std::string& name, FileTime time, uint32_t size,
                                    uint32_t attributes);

// Scans the folder or file named by the full path `path`. Nothing when the
// path has no separator or ends with one, names nothing that can be scanned,
// or when a callback stopped the scan. The root's name is `path`.
std::unique_ptr<DFSEntry> ScanTree(const std::string& path, ScanCallback callback = nullptr,
                                   void* user = nullptr, ScanIssueCallback issue = nullptr);
