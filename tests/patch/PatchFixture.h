#pragma once
// A target folder with a known old version in it, a way to apply a body to
// it through the patch engine and a record of everything the engine reported.

#include "patch/MkPatch.h"
#include "platform/SafeFolder.h"
#include "tests/patch/TestFolder.h"
#include "tests/support/DiffBody.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace patchtest {

// The patch tests write their diffs with the shared record writer.
using namespace testsupport;

struct Note {
    int kind = 0;
    int code = 0;
    std::string name;
    std::string name2;
};

// How a run ended.
struct Outcome {
    enum Kind { success, patchFailure, cancelled, fileError, otherError };
    Kind kind = success;
    int code = 0;     // patch failures
    std::string name; // patch failures
    int cause = 0;    // file errors
    bool operator==(const Outcome&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

Outcome Failure(int code, std::string name = {});

// The folder tree with single operations made to fail, as a full disk, a
// folder without write permission or a file held by another program would.
class FaultyFolder : public platform::SafeFolder {
public:
    using platform::SafeFolder::SafeFolder;
    enum Operation {
        createFolder,
        removeFolder,
        createFile,
        openForReading,
        // Every open for reading but the first: a file that can be checked
        // and then no longer read.
        reopenForReading,
        deleteFile,
        renameFrom,
        tempFile,
        // Files without a name, as a file system that cannot make them.
        nameless,
    };
    void Fail(Operation operation, const std::string& relative) {
        m_failures.emplace(operation, relative);
    }

    platform::OsError CreateFolder(const std::string& relative) const override;
    platform::OsError RemoveFolder(const std::string& relative) const override;
    platform::OsError OpenFile(const std::string& relative, platform::OpenMode mode,
                               platform::NativeFile& file, bool ownerOnly) const override;
    platform::OsError OpenNameless(const std::string& folder, platform::NativeFile& file,
                                   bool ownerOnly) const override;
    platform::OsError LinkNameless(const platform::NativeFile& file,
                                   const std::string& relative) const override;
    platform::OsError DeleteFile(const std::string& relative) const override;
    void DeleteFiles(const std::vector<std::string>& relatives,
                     std::vector<platform::OsError>& errors) const override;
    platform::OsError Rename(const std::string& from, const std::string& to) const override;
    platform::OsError CreateTempFileNamed(const std::string& relative) const override;
    platform::OsError CreateTempFile(const std::string& folder, const std::string& prefix,
                                     std::string& relative) const override;
    platform::OsError SyncEntry(const std::string& relative) const override;
    platform::OsError SyncEntries(const std::vector<std::string>& relatives) const override;

    // Called whenever an entry is put on disk: what happens meanwhile, as a
    // stop the user asks for while the run waits for the disk.
    std::function<void()> m_onSync;

private:
    // A path ending in '*' stands for every path that begins with the rest.
    bool Fails(Operation operation, const std::string& relative) const;
    std::set<std::pair<Operation, std::string>> m_failures;
    mutable std::map<std::string, int> m_reads;
};

class PatchFixture : public ::testing::Test {
protected:
    PatchFixture();

    std::string Target() const { return m_scratch / "target"; }
    std::string At(const std::string& relative) const { return Target() + "/" + relative; }
    std::string Outside() const { return m_scratch / "outside"; }

    // The old version: keep.txt, docs/a.txt, docs/gone.txt, empty/,
    // bin/run (0644) and ro.txt (0444), all with known times.
    void MakeOldVersion();
    // A diff from that old version that uses every item kind.
    static DiffBody FullDiff();

    // Applies the body; the observer records every report and answers with
    // m_answer. A FaultyFolder, when given, is the engine's view of the target.
    Outcome Apply(const DiffBody& body, std::unique_ptr<FaultyFolder> folder = nullptr);
    std::unique_ptr<FaultyFolder> Faulty() const {
        return std::make_unique<FaultyFolder>(Target());
    }

    std::vector<int> NoteKinds() const;
    std::vector<Note> Warnings() const;

    TempFolder m_scratch;
    std::vector<Note> m_notes;
    // Answers the engine's reports; true goes on.
    std::function<bool(const Note&)> m_answer = [](const Note&) { return true; };

private:
    static bool Observe(const PatchNotify* notify, void* self);
};

} // namespace patchtest
