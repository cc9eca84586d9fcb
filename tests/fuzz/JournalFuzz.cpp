// Any bytes found as the journal of a run that died: the reader either
// refuses them (and the recovery then changes nothing at all) or the
// recovery finishes; in no case does anything outside the target change,
// although the target holds a link that points outside. Each input works on
// a fresh folder under the temporary folder.

#include "patch/MkPatch.h"
#include "patch/PatchJournal.h"
#include "tests/support/TreeSnapshot.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Names the seeds use: files, a folder, a kept copy, and the link.
void MakeTree(const fs::path& root) {
    fs::create_directories(root / "target" / "sub");
    fs::create_directories(root / "outside" / "inner");
    Write(root / "target" / "f1", "one\n");
    Write(root / "target" / "f2", "two\n");
    Write(root / "target" / "sub" / "del.txt", "a\n");
    Write(root / "target" / "~KP0000000000000001.tmp", "kept\n");
    Write(root / "outside" / "secret.txt", "outside\n");
    fs::create_directory_symlink(root / "outside", root / "target" / "link");
}

testsupport::TreeSnapshot Picture(const fs::path& root) {
    return testsupport::SnapshotOf(root, {.modes = true});
}

bool Quiet(const PatchNotify*, void*) {
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bool parsed = true;
    try {
        ParseJournal({data, size});
    } catch (const CMkPatchException& e) {
        if (e.m_nCode != patchJournalDamaged)
            std::abort();
        parsed = false;
    }

    static const fs::path base =
        fs::temp_directory_path() / ("zv-fuzz-journal-" + std::to_string(::getpid()));
    fs::remove_all(base);
    MakeTree(base);
    Write(base / "target" / kJournalName, std::string(reinterpret_cast<const char*>(data), size));
    const auto outsideBefore = Picture(base / "outside");
    const auto targetBefore = Picture(base / "target");
    bool recovered = false;
    try {
        recovered = CMkPatch(std::make_unique<platform::SafeFolder>((base / "target").string()),
                             Quiet, nullptr)
                        .RecoverInterruptedRun();
    } catch (const CMkPatchException& e) {
        if (parsed || e.m_nCode != patchJournalDamaged)
            std::abort();
        if (Picture(base / "target") != targetBefore)
            std::abort(); // a refused journal changes nothing
    }
    if (recovered != parsed)
        std::abort();
    if (recovered && fs::exists(base / "target" / kJournalName))
        std::abort(); // a finished recovery removes the journal
    if (Picture(base / "outside") != outsideBefore)
        std::abort();
    fs::remove_all(base);
    return 0;
}
