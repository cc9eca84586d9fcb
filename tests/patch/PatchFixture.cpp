/*
 * Prepares the folders and diffs that the patch tests share, runs a patch and turns its result
 * into values that can be compared. A test builds a target, composes a diff body and calls Apply,
 * which catches the run's exceptions and returns an Outcome, while the observer collects the
 * notices for later questions. To see how a run copes with errors, a test can pass a FaultyFolder,
 * which fails the chosen operations with a system error code and hands the others to the real
 * folder.
 */
#include "tests/patch/PatchFixture.h"

#include "common/File.h"

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace patchtest {

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    // The kind is the index into this list, so the texts have to follow the order of Outcome's
    // kinds, and a new kind needs a text here.
    static const char* const kKinds[] = {"success", "patch failure", "cancelled", "file error",
                                         "other error"};
    return out << kKinds[outcome.kind] << " code " << outcome.code << " name \"" << outcome.name
               << "\" cause " << outcome.cause;
}

Outcome Failure(int code, std::string name) {
    return Outcome{Outcome::patchFailure, code, std::move(name), 0};
}

bool FaultyFolder::Fails(Operation operation, const std::string& relative) const {
    for (const auto& [failing, path] : m_failures) {
        const bool matches = !path.empty() && path.back() == '*'
                                 ? relative.rfind(path.substr(0, path.size() - 1), 0) == 0
                                 : relative == path;
        if (failing == operation && matches)
            return true;
    }
    return false;
}

// A failure is returned without touching the disk, here and in the overrides below, so the target
// stays as it was before the call.
platform::OsError FaultyFolder::CreateFolder(const std::string& relative) const {
    return Fails(createFolder, relative) ? EACCES : SafeFolder::CreateFolder(relative);
}

platform::OsError FaultyFolder::RemoveFolder(const std::string& relative) const {
    return Fails(removeFolder, relative) ? EBUSY : SafeFolder::RemoveFolder(relative);
}

platform::OsError FaultyFolder::OpenFile(const std::string& relative, platform::OpenMode mode,
                                         platform::NativeFile& file, bool ownerOnly) const {
    // Any mode other than reading counts as creating the file.
    if (Fails(mode == platform::OpenMode::read ? openForReading : createFile, relative))
        return EACCES;
    // The first opening for reading succeeds and raises the count from 0 to 1; from the second on
    // it fails. Openings are counted only for paths listed to fail this way, because the
    // conditions before the count are tested first.
    if (mode == platform::OpenMode::read && Fails(reopenForReading, relative) &&
        m_reads[relative]++ > 0)
        return EACCES;
    return SafeFolder::OpenFile(relative, mode, file, ownerOnly);
}

// EOPNOTSUPP is what Linux reports when the file system can't make files without a name.
platform::OsError FaultyFolder::OpenNameless(const std::string& folder, platform::NativeFile& file,
                                             bool ownerOnly) const {
    return Fails(nameless, folder) ? EOPNOTSUPP : SafeFolder::OpenNameless(folder, file, ownerOnly);
}

// A new file gets its name last when it is written without one first.
platform::OsError FaultyFolder::LinkNameless(const platform::NativeFile& file,
                                             const std::string& relative) const {
    return Fails(createFile, relative) ? EACCES : SafeFolder::LinkNameless(file, relative);
}

platform::OsError FaultyFolder::DeleteFile(const std::string& relative) const {
    return Fails(deleteFile, relative) ? EBUSY : SafeFolder::DeleteFile(relative);
}

// One by one through DeleteFile, so that a test that fails single
// deletions fails them here too.
void FaultyFolder::DeleteFiles(const std::vector<std::string>& relatives,
                               std::vector<platform::OsError>& errors) const {
    // The caller gets one result per path, in the same order, with nothing left from an earlier
    // call.
    errors.clear();
    for (const std::string& relative : relatives)
        errors.push_back(DeleteFile(relative));
}

// Only the old name is looked up; a failure can't be chosen by the new one.
platform::OsError FaultyFolder::Rename(const std::string& from, const std::string& to) const {
    return Fails(renameFrom, from) ? EBUSY : SafeFolder::Rename(from, to);
}

// Matched by the folder of the file and not by its name, as in CreateTempFile, so one entry for a
// folder fails both ways of making a temporary file there.
platform::OsError FaultyFolder::CreateTempFileNamed(const std::string& relative) const {
    return Fails(tempFile, std::string(platform::ParentOf(relative)))
               ? EACCES
               : SafeFolder::CreateTempFileNamed(relative);
}

platform::OsError FaultyFolder::SyncEntry(const std::string& relative) const {
    // The hook runs before the sync, so a test can look at the state of the folder at that moment.
    if (m_onSync)
        m_onSync();
    return SafeFolder::SyncEntry(relative);
}

platform::OsError FaultyFolder::SyncEntries(const std::vector<std::string>& relatives) const {
    // Called once for the whole list and not for its single entries.
    if (m_onSync)
        m_onSync();
    return SafeFolder::SyncEntries(relatives);
}

platform::OsError FaultyFolder::CreateTempFile(const std::string& folder, const std::string& prefix,
                                               std::string& relative) const {
    return Fails(tempFile, folder) ? EACCES : SafeFolder::CreateTempFile(folder, prefix, relative);
}

// Done in the constructor, so a derived fixture may override SetUp without calling this class. The
// file outside the target lets tests see whether a run reached beyond it.
PatchFixture::PatchFixture() {
    fs::create_directory(Target());
    fs::create_directory(Outside());
    WriteFile(Outside() + "/secret.txt", "outside");
}

void PatchFixture::MakeOldVersion() {
    fs::create_directories(At("docs"));
    fs::create_directories(At("empty"));
    fs::create_directories(At("bin"));
    WriteFile(At("keep.txt"), "keep");
    WriteFile(At("docs/a.txt"), "alpha old content");
    WriteFile(At("docs/gone.txt"), "to be deleted");
    WriteFile(At("bin/run"), "#!/bin/sh\n");
    // Set explicitly so that the file is not executable whatever the umask; the file info in
    // FullDiff then has a permission to change.
    fs::permissions(At("bin/run"), fs::perms(0644));
    WriteFile(At("ro.txt"), "read only");
    fs::permissions(At("ro.txt"), fs::perms(0444));
    // Times are set last because creating an entry changes the time of its folder. Each name gets
    // a later time than the one before, from kTime2004 + 10000000 for keep.txt to kTime2004 +
    // 90000000 for the target itself.
    uint64_t time = kTime2004;
    for (const char* name : {"keep.txt", "docs/a.txt", "docs/gone.txt", "bin/run", "ro.txt",
                             "empty", "bin", "docs", ""})
        SetFileTime(At(name), time += 10000000);
}

// The body is returned without its end, so a caller can add items and has to call End() before
// using it.
DiffBody PatchFixture::FullDiff() {
    DataBlock changed;
    // "alpha old content" has 17 characters. The commands copy 5 of them from position 0, "alpha",
    // and append " new", which gives the "alpha new" whose checksum is passed below.
    changed.oldSize = 17;
    changed.commands = {{Command::oldCopy, 5, 0, {}}, {Command::literal, 0, 0, " new"}};
    DiffBody body;
    // The items build on MakeOldVersion and on each other: a folder is added before what goes
    // inside it, and the info for docs comes after the items that change entries in docs.
    body.DeletedFile("docs\\gone.txt", "to be deleted")
        .DeletedFolder("empty")
        .AddedFolder("new", 0, kTime2004)
        .AddedFolder("new\\sub", 0, kTime2004 + 1)
        .AddedFile("new\\sub\\n.txt", "new file", kArchive, kTime2004 + 2)
        .AddedFile("docs\\b.txt", "bee", kArchive, kTime2004 + 3)
        .ChangedFile("docs\\a.txt", CrcOf("alpha old content"), CrcOf("alpha new"), changed,
                     kArchive, kTime2020)
        .FileInfo("bin\\run", "#!/bin/sh\n", kArchive | kExecutable, kTime2020 + 1)
        .ChangedFile("ro.txt", "read only", "now writable", kArchive, kTime2020 + 2)
        .FolderInfo("docs", 0, kTime2020 + 3);
    return body;
}

// Records the notice before asking for the answer, so a notice that was answered with a stop is
// among the notes too. Missing names become empty strings.
bool PatchFixture::Observe(const PatchNotify* notify, void* self) {
    auto* fixture = static_cast<PatchFixture*>(self);
    Note note{notify->nKind, notify->nCode, notify->pszName ? notify->pszName : "",
              notify->pszName2 ? notify->pszName2 : ""};
    fixture->m_notes.push_back(note);
    return fixture->m_answer(note);
}

// With a folder given the run works through that one, and otherwise on the target's path. Only a
// patch failure carries a code and a name, and only a file error a cause.
Outcome PatchFixture::Apply(const DiffBody& body, std::unique_ptr<FaultyFolder> folder) {
    BodyStream stream(body.Bytes());
    // The notes then belong to the latest run only.
    m_notes.clear();
    try {
        // The patch object is a temporary that is gone at the end of its statement, so its
        // destructor has run before the test looks at the target.
        if (folder)
            CMkPatch(&stream.stream, std::move(folder), Observe, this).Apply();
        else
            CMkPatch(&stream.stream, Target(), Observe, this).Apply();
        return {};
    } catch (const CMkPatchException& e) {
        return Failure(e.m_nCode, e.m_strName);
    } catch (const CUserException&) {
        return Outcome{Outcome::cancelled, 0, {}, 0};
    } catch (const CFileException& e) {
        return Outcome{Outcome::fileError, 0, {}, e.m_cause};
    } catch (const std::exception&) {
        return Outcome{Outcome::otherError, 0, {}, 0};
    }
}

std::vector<int> PatchFixture::NoteKinds() const {
    std::vector<int> kinds;
    for (const Note& note : m_notes)
        kinds.push_back(note.kind);
    return kinds;
}

// Keeps the order in which the run gave the warnings.
std::vector<Note> PatchFixture::Warnings() const {
    std::vector<Note> warnings;
    for (const Note& note : m_notes)
        if (note.kind == notifyWarning)
            warnings.push_back(note);
    return warnings;
}

} // namespace patchtest
