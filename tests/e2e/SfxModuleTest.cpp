// The self-extracting module as shipped: a program that must run on any
// x86-64 Linux, so it is checked as a file (no program interpreter, nothing
// loaded beside it) and run on diffs that succeed and that fail, which
// exercises its C and C++ runtime (files, exceptions, the undo).

#include "tests/support/ProgramRun.h"
#include "tests/support/TempFolder.h"
#include "tests/zorvelw/DiffTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <elf.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace difftest;

std::string Lines(int count, const std::string& word) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += word + " line " + std::to_string(i) + "\n";
    return text;
}

testsupport::RunOutcome RunBuilt(const fs::path& program, std::vector<std::string> arguments,
                                 const fs::path& folder) {
    testsupport::ProgramRun run;
    run.program = program;
    run.arguments = std::move(arguments);
    run.folder = folder;
    return testsupport::RunProgram(run);
}

fs::path Module() {
    return testsupport::BuiltProgram("KelpaW.sfx");
}

// The types of the module's program headers; empty when it is not a 64-bit
// ELF executable.
std::vector<uint32_t> SegmentTypes(const Bytes& file) {
    Elf64_Ehdr header{};
    if (file.size() < sizeof header)
        return {};
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        return {};
    std::vector<uint32_t> types;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        const uint64_t at = header.e_phoff + uint64_t{i} * header.e_phentsize;
        Elf64_Phdr segment{};
        if (at + sizeof segment > file.size())
            return {};
        std::memcpy(&segment, file.data() + at, sizeof segment);
        types.push_back(segment.p_type);
    }
    return types;
}

TEST(SfxModuleTest, IsAStaticExecutableThatNeedsNoCLibraryOfTheSystem) {
    if (!ZV_SFX_STATIC)
        GTEST_SKIP() << "the sanitizer builds link the module dynamically";
    const std::vector<uint32_t> types = SegmentTypes(ReadAll(Module()));
    ASSERT_FALSE(types.empty()) << Module() << " is not a 64-bit ELF executable";
    for (uint32_t type : {uint32_t{PT_INTERP}, uint32_t{PT_DYNAMIC}})
        EXPECT_EQ(std::count(types.begin(), types.end(), type), 0) << "segment type " << type;
}

// ZorvelW accepts the module only with the CRC-32 it was built with, so a
// packager's strip must leave its bytes alone.
TEST(SfxModuleTest, StrippingItAgainChangesNoByte) {
    if (!ZV_SFX_STATIC)
        GTEST_SKIP() << "the sanitizer builds link the module dynamically";
    if (std::system("command -v strip >/dev/null") != 0)
        GTEST_SKIP() << "no strip here";
    const testsupport::TempFolder tmp;
    const Bytes shipped = ReadAll(Module());
    const char* const commands[] = {"strip", "strip --strip-unneeded",
                                    "strip --remove-section=.comment --remove-section=.note"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        const fs::path copy = tmp.Path() / "KelpaW.sfx";
        fs::copy_file(Module(), copy, fs::copy_options::overwrite_existing);
        ASSERT_EQ(std::system((std::string(command) + " '" + copy.string() + "'").c_str()), 0);
        EXPECT_TRUE(ReadAll(copy) == shipped);
    }
}

class SfxModuleRunTest : public testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(Module()) || !fs::exists(testsupport::BuiltProgram("ZorvelW")))
            GTEST_SKIP() << "ZorvelW and its module are not built";
        MakeTree(m_tmp.Path() / "old", {{{"text.txt", Lines(300, "old")},
                                         {"gone.txt", "deleted"},
                                         {"sub/data.bin", std::string(7000, '\3')}},
                                        {}});
        MakeTree(m_tmp.Path() / "new", {{{"text.txt", Lines(300, "new")},
                                         {"added.txt", Lines(40, "fresh")},
                                         {"sub/data.bin", std::string(7000, '\3') + "more"}},
                                        {}});
        const testsupport::RunOutcome made =
            RunBuilt(testsupport::BuiltProgram("ZorvelW"),
                     {"--sfx", "-o", "old", "-n", "new", "-d", "update.exe", "-x"}, m_tmp.Path());
        ASSERT_EQ(made.status, 0) << made.err;
    }

    fs::path Update() const { return m_tmp.Path() / "update.exe"; }

    testsupport::TempFolder m_tmp;
};

// Each case prepares the target (a copy of the old version) or the update,
// then the update runs on the target.
struct RunCase {
    const char* name;
    void (*prepare)(const fs::path& target, const fs::path& update);
    int status;
    const char* errorText; // on the error stream; empty: nothing
    bool patched;          // the target ends as the new version, else as it was
};

TEST_F(SfxModuleRunTest, PatchesOrLeavesTheTargetAsItWas) {
    const RunCase cases[] = {
        {"untouched target", [](const fs::path&, const fs::path&) {}, 0, "", true},
        {"a changed file was edited in the target",
         [](const fs::path& target, const fs::path&) {
             WriteBytes(target / "text.txt", Lines(300, "edited"));
         },
         9, "text.txt: different CRC32", false},
        {"the update is cut short in its data",
         [](const fs::path&, const fs::path& update) {
             fs::resize_file(update, fs::file_size(update) - 40);
         },
         255, "Broken SFX file", false},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = m_tmp.Path() / "target";
        fs::remove_all(target);
        fs::copy(m_tmp.Path() / "old", target, fs::copy_options::recursive);
        const fs::path update = m_tmp.Path() / "run.exe";
        fs::copy_file(Update(), update, fs::copy_options::overwrite_existing);
        c.prepare(target, update);
        const Folder before = TakeSnapshot(target);

        const testsupport::RunOutcome run = RunBuilt(update, {"-t", target.string()}, m_tmp.Path());
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_NE(run.err.find(c.errorText), std::string::npos) << run.err;
        const Folder expected = c.patched ? TakeSnapshot(m_tmp.Path() / "new") : before;
        EXPECT_EQ(FolderDifference(TakeSnapshot(target), expected), "");
    }
}

} // namespace
