// Any body given to the patch engine on a small target folder either commits
// or fails and leaves the folder exactly as it was; nothing outside the
// target changes at any time, although the target holds a link that points
// outside; a commit without warnings leaves no kept copy behind. The check
// before a run, made first, changes nothing and comes to the run's verdict:
// a run it refuses fails, with the failure it names first; one it lets pass
// commits, unless the disk fills. Each run works on a fresh folder under the
// temporary folder.
//
// An input that starts with 0xFF is not a body but a recipe for one: its
// bytes pick items over a small set of names with mostly right checksums,
// so that long runs of valid items (type changes, replacements, deletions
// and their rollbacks) are reached, which random bodies seldom get past.

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/File.h"
#include "patch/MkPatch.h"
#include "patch/PatchCheck.h"
#include "tests/support/DiffBody.h"
#include "tests/support/TreeSnapshot.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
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

testsupport::TreeSnapshot Picture(const fs::path& root) {
    return testsupport::SnapshotOf(
        root, {.modes = true, .fileTimes = true, .folderTimes = true, .rootTime = true});
}

struct Warnings {
    bool any = false;
    bool whileFinishing = false; // something could not be committed or undone
};

bool CountWarnings(const PatchNotify* notify, void* user) {
    auto* warnings = static_cast<Warnings*>(user);
    if (notify->nKind == notifyWarning) {
        warnings->any = true;
        warnings->whileFinishing |= notify->nCode >= warnFolderNotRemoved;
    }
    return true;
}

constexpr uint8_t kRecipe = 0xFF;

// Names of the old version, new names, names below a file and behind the link.
const char* const kNames[] = {"a.txt", "d",       "d\\b.txt", "e",       "e\\x",       "n",
                              "n\\m",  "n\\m\\f", "a.txt\\q", "link\\p", "d\\b.txt\\r"};

std::string BodyFromRecipe(const uint8_t* data, size_t size) {
    std::map<std::string, std::string> contents = {{"a.txt", "alpha\n"}, {"d\\b.txt", "bravo\n"}};
    testsupport::DiffBody body;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const std::string name = kNames[data[i + 1] % std::size(kNames)];
        const std::string content = "v" + std::to_string(data[i + 1] >> 4) + "\n";
        const int attributes = data[i] >> 4;
        const std::string old = contents.count(name) ? contents[name] : content;
        switch (data[i] % 8) {
        case 0:
            body.DeletedFile(name, old);
            break;
        case 1:
            body.DeletedFolder(name);
            break;
        case 2:
            body.AddedFolder(name, attributes);
            break;
        case 3:
            body.AddedFile(name, content, attributes);
            contents[name] = content;
            break;
        case 4:
            body.ChangedFile(name, old, content, attributes);
            contents[name] = content;
            break;
        case 5:
            body.FileInfo(name, old, attributes);
            break;
        case 6:
            body.FolderInfo(name, attributes);
            break;
        default:
            body.AddedFile(name, testsupport::CrcOf(content) + 1,
                           testsupport::LiteralBlock(content));
            break;
        }
    }
    return body.End().Bytes();
}

// What the check before a run foresees: the first failure (code and path
// relative to the target), none when the run would commit, or the code of a
// diff it refuses as a whole.
struct Verdict {
    bool bRefused = false;
    int nCode = 0;
    std::string strPath;
};

// A path of the target as the engine names it: the target itself for "".
std::string FullPath(const fs::path& target, const std::string& relative) {
    return relative.empty() ? target.string() : (target / relative).string();
}

Verdict Foresee(const std::string& bytes, const std::string& target) {
    CBlockMemFile body;
    body.Write(bytes.data(), bytes.size());
    body.SeekToBegin();
    CBigEndianStream stream(body);
    try {
        for (const CheckFinding& finding : CheckPatch(stream, target, nullptr, nullptr).findings) {
            if (finding.bFailure)
                return {true, finding.nCode, finding.strPath};
        }
        return {};
    } catch (const CMkPatchException& e) {
        return {true, e.m_nCode, "(the whole diff)"};
    } catch (const CFileException&) {
        return {true, patchDamaged, "(the whole diff)"};
    }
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
    const auto target = Picture(root / "target");
    const auto outside = Picture(root / "outside");

    const bool recipe = size > 0 && data[0] == kRecipe;
    const std::string bytes = recipe ? BodyFromRecipe(data + 1, size - 1)
                                     : std::string(reinterpret_cast<const char*>(data), size);
    const Verdict foreseen = Foresee(bytes, (root / "target").string());
    if (Picture(root / "target") != target || Picture(root / "outside") != outside)
        std::abort();
    CBlockMemFile body;
    body.Write(bytes.data(), bytes.size());
    body.SeekToBegin();
    CBigEndianStream stream(body);
    Warnings warnings;
    bool failed = false, diskFull = false;
    std::optional<CMkPatchException> failure;
    try {
        CMkPatch(&stream, (root / "target").string(), CountWarnings, &warnings).Apply();
    } catch (const CMkPatchException& e) {
        failed = true;
        failure = e;
    } catch (const CFileException& e) {
        failed = true;
        diskFull = e.m_cause != CFileException::endOfFile;
    } catch (const CUserException&) {
        failed = true;
    }
    if (Picture(root / "outside") != outside)
        std::abort();
    if (foreseen.bRefused ? !failed : failed && !diskFull)
        std::abort();
    // A diff refused as a whole may meet another failure first in the run.
    if (failure && foreseen.bRefused && foreseen.strPath != "(the whole diff)" &&
        (failure->m_nCode != foreseen.nCode ||
         (failure->m_nCode != patchOldSize &&
          failure->m_strName != FullPath(root / "target", foreseen.strPath))))
        std::abort();
    if (failed && !warnings.whileFinishing && Picture(root / "target") != target)
        std::abort();
    // Only recipes are sure not to name an entry "~KP" themselves.
    if (recipe && !failed && !warnings.any &&
        std::ranges::any_of(Picture(root / "target"), [](const auto& entry) {
            return fs::path(entry.first).filename().string().starts_with("~KP");
        }))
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
