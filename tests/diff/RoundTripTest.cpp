// The independent check: every data block and every body is read back by the
// test reader, applied to the old version and compared with the new version
// byte for byte, for generated file pairs and folder pairs, with both
// strategies (in memory, and streaming at or above the critical size).

#include "DiffTestFolders.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

namespace difftest {
namespace {

// Generates pairs of old and new versions, makes the difference with each strategy and checks that
// applying it to the old version gives the new one. File pairs take a table of edits and go
// through DiffOneFile and Rebuild, once as a change and once as an addition, with checks on the
// stated old size and the shortest copy. Folder pairs grow a random tree, copy it, mutate one side
// and go through MakeBody and ApplyBody. The random generators start from fixed seeds, so a
// failing case can be repeated.
constexpr int32_t kInMemory = 0x7FFFFFFF;
constexpr int32_t kStreaming = 1; // every pair reaches it

using Edit = std::function<Bytes(std::mt19937&, const Bytes&)>;

// An oldSize of 0 does not mean an empty file: the old version is then 90000 bytes of words
// instead of random bytes.
struct FileCase {
    const char* name;
    size_t oldSize;
    Edit edit;
};

// Replaces the bytes from `from` up to but not including `to`, with from <= to <= size. Equal
// bounds insert, an empty `inserted` deletes: abcdef with 2, 4 and X gives abXef.
Bytes Splice(const Bytes& old, size_t from, size_t to, const Bytes& inserted) {
    Bytes changed(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(from));
    changed.insert(changed.end(), inserted.begin(), inserted.end());
    changed.insert(changed.end(), old.begin() + static_cast<std::ptrdiff_t>(to), old.end());
    return changed;
}

// Text-like data: words from a small vocabulary, so short repeats abound.
Bytes Words(std::mt19937& random, size_t size) {
    static const char* const kWords[] = {"alpha ",   "beta ",  "gamma\n", "delta ",
                                         "epsilon ", "zeta, ", "eta. ",   "theta\n"};
    Bytes text;
    while (text.size() < size) {
        const char* word = kWords[random() % 8];
        text.insert(text.end(), word, word + std::strlen(word));
    }
    // The loop ends at or past the size, so this only cuts the last word and never pads with
    // zeros.
    text.resize(size);
    return text;
}

const FileCase kFileCases[] = {
    {"Identical", 70000, [](std::mt19937&, const Bytes& old) { return old; }},
    {"ScatteredEdits", 90000,
     [](std::mt19937& random, const Bytes& old) {
         Bytes changed = old;
         for (int k = 0; k < 200; ++k)
             changed[random() % changed.size()] = static_cast<uint8_t>(random());
         return changed;
     }},
    {"Inserts", 60000,
     [](std::mt19937& random, const Bytes& old) {
         Bytes changed = old;
         for (int k = 0; k < 20; ++k) {
             const size_t at = random() % changed.size();
             const Bytes piece = RandomBytes(random, random() % 300 + 1);
             changed = Splice(changed, at, at, piece);
         }
         return changed;
     }},
    {"Deletes", 80000,
     [](std::mt19937& random, const Bytes& old) {
         Bytes changed = old;
         for (int k = 0; k < 20; ++k) {
             // Cuts take at most 499 bytes, so staying 500 short of the end keeps them inside.
             // Twenty cuts remove at most 9980 of the 80000 bytes, so the subtraction cannot wrap.
             const size_t at = random() % (changed.size() - 500);
             changed = Splice(changed, at, at + random() % 500, {});
         }
         return changed;
     }},
    {"MovedAndRepeated", 50000,
     [](std::mt19937&, const Bytes& old) {
         // The last 20000 bytes move to the front, followed by three copies of an 8000-byte
         // stretch from before them: 44000 bytes, still enough for streaming.
         Bytes changed(old.begin() + 30000, old.end());
         for (int k = 0; k < 3; ++k)
             changed.insert(changed.end(), old.begin() + 1000, old.begin() + 9000);
         return changed;
     }},
    {"Text", 0, [](std::mt19937& random, const Bytes&) { return Words(random, 120000); }},
    {"Truncated", 100000,
     [](std::mt19937&, const Bytes& old) { return Bytes(old.begin(), old.begin() + 40000); }},
    {"Emptied", 40000, [](std::mt19937&, const Bytes&) { return Bytes{}; }},
    {"UnrelatedContent", 0,
     [](std::mt19937& random, const Bytes&) { return RandomBytes(random, 50000); }},
    {"Small", 3000,
     [](std::mt19937&, const Bytes& old) {
         Bytes changed = old;
         // Flipping a bit is sure to change the byte, where writing a random value might not.
         changed[10] ^= 1;
         return changed;
     }},
    {"LongRuns", 70000,
     [](std::mt19937&, const Bytes& old) {
         Bytes changed = Splice(old, 20000, 20000, Bytes(40000, 0));
         // Only five old bytes remain ahead of this run, one fewer than the shortest copy allowed.
         return Splice(changed, 5, 5, Bytes(70, 'x'));
     }},
};

struct StrategyName {
    const char* name;
    int32_t criticalSize;
    int32_t minBlock;
};
const StrategyName kStrategies[] = {{"InMemory", kInMemory, 6}, {"Streaming", kStreaming, 8}};

// The parameters show their names in test names.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}
void PrintTo(const StrategyName& s, std::ostream* os) {
    *os << s.name;
}

class FilePairs : public testing::TestWithParam<std::tuple<FileCase, StrategyName>> {};

TEST_P(FilePairs, RebuildTheNewVersion) {
    const auto& [c, strategy] = GetParam();
    // Seeded anew for each parameter, so both strategies get the same two files.
    std::mt19937 random(1234);
    const Bytes oldContent = c.oldSize ? RandomBytes(random, c.oldSize) : Words(random, 90000);
    const Bytes newContent = c.edit(random, oldContent);
    TempFolder dir;
    PutFile(dir / "old", oldContent);
    PutFile(dir / "new", newContent);
    for (const bool added : {false, true}) {
        SCOPED_TRACE(added ? "added" : "changed");
        const DataBlock block = ReadDataBlock(
            DiffOneFile(added ? "" : dir / "old", dir / "new", strategy.criticalSize));
        EXPECT_EQ(Rebuild(block, added ? Bytes{} : oldContent), newContent);
        // The old size is stated whenever the old version counts, also when
        // the critical size keeps it out of the search.
        const bool usesOld = !added && oldContent.size() >= 6 && newContent.size() >= 6;
        // Emptied has no new bytes, so the stated old size must be 0 although the old file holds
        // 40000.
        EXPECT_EQ(block.oldSize, usesOld ? oldContent.size() : 0u);
        // Streaming applies only to new versions above 32767 bytes.
        const int32_t minBlock = newContent.size() > 32767 ? strategy.minBlock : 6;
        // Small has 3000 bytes and stays at a minimum of 6 under both strategies; 70000 identical
        // bytes must keep to 8 when streaming.
        for (const CopyRun& run : CopyRuns(block))
            EXPECT_GE(run.length, static_cast<uint32_t>(minBlock));
        // The name is compared as a string, since == on two char pointers would compare addresses.
        if (usesOld && c.name == std::string("Identical")) {
            EXPECT_EQ(CopyRuns(block).size(), 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Generated, FilePairs,
                         testing::Combine(testing::ValuesIn(kFileCases),
                                          testing::ValuesIn(kStrategies)),
                         [](const auto& tpi) {
                             return std::string(std::get<0>(tpi.param).name) +
                                    std::get<1>(tpi.param).name;
                         });

// Random folder pairs: a tree of files and folders, and a new version made
// from it by deleting, adding, changing, touching and retyping entries.
void MakeTree(std::mt19937& random, const fs::path& root, int depth, std::vector<fs::path>& files,
              std::vector<fs::path>& folders) {
    const int entries = 2 + static_cast<int>(random() % 4);
    for (int k = 0; k < entries; ++k) {
        // The letter comes from the position, so siblings cannot collide even when they draw the
        // same number.
        const std::string name =
            std::string(1, static_cast<char>('a' + k)) + std::to_string(random() % 100);
        // The root is depth 0, so folders nest at most three deep and the deepest hold only files.
        if (depth < 3 && random() % 3 == 0) {
            PutFolder(root / name);
            folders.push_back(root / name);
            MakeTree(random, root / name, depth + 1, files, folders);
        } else {
            // A quarter of the files get 0 to 7 bytes, around the six needed for a search; the
            // others reach 49999 and fall on both sides of the streaming limit.
            const size_t size = random() % 4 == 0 ? random() % 8 : random() % 50000;
            PutFile(root / (name + ".dat"), RandomBytes(random, size));
            files.push_back(root / (name + ".dat"));
        }
    }
}

void Mutate(std::mt19937& random, const std::vector<fs::path>& files,
            const std::vector<fs::path>& folders) {
    for (const fs::path& file : files) {
        if (!fs::exists(file))
            continue;
        switch (random() % 6) {
        case 0:
            fs::remove(file);
            break;
        case 1: {
            Bytes content = ReadAll(file);
            // The step is drawn again each round. The first byte of a file that has any is
            // changed, and an empty file still gains the 100 bytes below.
            for (size_t k = 0; k < content.size(); k += 1 + random() % 5000)
                content[k] ^= 0x33;
            content.insert(content.begin() + static_cast<std::ptrdiff_t>(content.size() / 2), 100,
                           'i');
            PutFile(file, content);
            break;
        }
        case 2:
            PutFile(file, ReadAll(file), 2); // only the time moves
            break;
        case 3:
            fs::remove(file);
            PutFile(file / "inside.txt", Text("was a file"));
            break;
        default:
            break;
        }
    }
    for (const fs::path& folder : folders) {
        // A parent stands before its subfolders in the list, so removing it, or putting a file in
        // its place, may already have taken this one away.
        if (!fs::is_directory(folder))
            continue;
        if (random() % 5 == 0) {
            fs::remove_all(folder);
            if (random() % 2)
                PutFile(folder, Text("was a folder"));
        } else if (random() % 3 == 0) {
            PutFile(folder / "new" / "file.txt", RandomBytes(random, random() % 40000));
        }
    }
}

class FolderPairs : public testing::TestWithParam<std::tuple<int, StrategyName>> {};

TEST_P(FolderPairs, RebuildTheNewVersion) {
    const auto& [seed, strategy] = GetParam();
    std::mt19937 random(static_cast<unsigned>(seed));
    TempFolder dir;
    const fs::path oldDir = dir.Path() / "old";
    const fs::path newDir = dir.Path() / "new";
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    PutFolder(newDir);
    MakeTree(random, newDir, 0, files, folders);
    fs::copy(newDir, oldDir, fs::copy_options::recursive);
    // Copied files may get new times. Taking them over from the originals leaves untouched files
    // equal on both sides, and it has to happen before Mutate removes any of those originals.
    for (const auto& entry : fs::recursive_directory_iterator(oldDir))
        fs::last_write_time(entry.path(),
                            fs::last_write_time(newDir / fs::relative(entry.path(), oldDir)));
    Mutate(random, files, folders);
    FixFolderTimes(oldDir);
    // Must follow the mutations, which move folder times themselves. Depending on the draw, the
    // new side's folder times match or differ.
    FixFolderTimes(newDir, static_cast<int>(random() % 2));

    const std::vector<BodyItem> items =
        ReadBody(MakeBody(oldDir.string(), newDir.string(), strategy.criticalSize));
    Folder folder = LoadFolder(oldDir.string());
    ApplyBody(items, folder);
    EXPECT_EQ(folder, LoadFolder(newDir.string()));
}

// The range leaves out its end, so seeds 1 to 8 run with two strategies each, 16 tests with names
// such as Seed3Streaming.
INSTANTIATE_TEST_SUITE_P(Generated, FolderPairs,
                         testing::Combine(testing::Range(1, 9), testing::ValuesIn(kStrategies)),
                         [](const auto& tpi) {
                             return "Seed" + std::to_string(std::get<0>(tpi.param)) +
                                    std::get<1>(tpi.param).name;
                         });

} // namespace
} // namespace difftest
