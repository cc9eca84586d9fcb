// Any body given to the patch engine on a small target folder either commits
// or fails and leaves the folder exactly as it was; nothing outside the
// target changes at any time, although the target holds a link that points
// outside. Each run works on a fresh folder under the temporary folder.

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/File.h"
#include "patch/MkPatch.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// Small bodies can describe files of many megabytes; larger writes fail as a
// full disk would, which the engine must roll back like any failure.
constexpr rlim_t kMaxFileSize = 1 << 20;

void Write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// The old version every run starts from (the seeds are made for it).
void MakeTree(const fs::path& root) {
    fs::create_directories(root / "target" / "d");
    fs::create_directories(root / "target" / "e");
    fs::create_directories(root / "outside");
    Write(root / "target" / "a.txt", "alpha\n");
    Write(root / "target" / "d" / "b.txt", "bravo\n");
    Write(root / "outside" / "secret.txt", "outside\n");
    fs::create_directory_symlink(root / "outside", root / "target" / "link");
}

std::string Picture(const fs::path& root) {
    std::ostringstream picture;
    picture << fs::last_write_time(root).time_since_epoch().count() << '\n';
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        picture << entry.path().string() << ' ' << static_cast<int>(status.type()) << ' '
                << static_cast<unsigned>(status.permissions());
        if (status.type() == fs::file_type::regular) {
            std::ifstream in(entry.path(), std::ios::binary);
            picture << ' ' << in.rdbuf();
        }
        if (status.type() != fs::file_type::symlink)
            picture << ' ' << fs::last_write_time(entry.path()).time_since_epoch().count();
        picture << '\n';
    }
    return picture.str();
}

bool NoRollbackWarnings(const PatchNotify* notify, void* warned) {
    if (notify->nKind == notifyWarning && notify->nCode >= warnFolderNotRemoved)
        *static_cast<bool*>(warned) = true;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kMaxFileSize, kMaxFileSize};
    setrlimit(RLIMIT_FSIZE, &limit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::mt19937_64 names{std::random_device{}()};
    const fs::path root = fs::temp_directory_path() / ("zv-fuzz-patch-" + std::to_string(names()));
    MakeTree(root);
    const std::string target = Picture(root / "target");
    const std::string outside = Picture(root / "outside");

    CBlockMemFile body;
    body.Write(data, size);
    body.SeekToBegin();
    CBigEndianStream stream(body);
    bool warned = false;
    bool failed = false;
    try {
        CMkPatch(&stream, (root / "target").string(), NoRollbackWarnings, &warned).Apply();
    } catch (const CMkPatchException&) {
        failed = true;
    } catch (const CFileException&) {
        failed = true;
    } catch (const CUserException&) {
        failed = true;
    }
    if (Picture(root / "outside") != outside)
        std::abort();
    if (failed && !warned && Picture(root / "target") != target)
        std::abort();
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(root, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root, ignored);
    return 0;
}
