/*
 * Runs whole diffs between two folder trees in a temporary folder and checks the reports, the
 * completion code and the file that comes out. A test lays out the two versions, may set a hook
 * that disturbs the run at a chosen report, and starts it through the fixture's `Run` or, where
 * the paths are unusual, through `RunDiff` directly. The observer gathers the reports in one list
 * that a run does not empty, so tests with several cases clear it before each. Good diffs are
 * decoded and applied to a snapshot of the old folder, which must then equal the new one. Failed
 * runs are judged by their code, their error text and what they leave on disk.
 */
#include "zorvelw/DiffRun.h"

#include "diff/MkDiff.h"
#include "tests/zorvelw/DiffTestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace difftest;

// A listening socket's entry at `path`, left behind when the socket closes.
bool MakeSocket(const std::string& path) {
    // Zeroed at the start because the copy below adds no terminator: the bytes after the path must
    // already be zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as the field is refused too, so at least one zero byte stays behind it. A
    // temporary folder with a very long name therefore gives false, not a socket at a shortened
    // path.
    if (path.size() >= sizeof(address.sun_path))
        return false;
    path.copy(address.sun_path, path.size());
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        socketFd >= 0 && bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (socketFd >= 0)
        close(socketFd);
    return bound;
}

// One report of a run, in the order they came.
struct Event {
    enum Kind { done, status, current, compress, stat, error } kind;
    int value = 0; // code, status kind or bar position
    std::string text = {};
    int32_t fileSize = 0;
    int32_t diffSize = 0;
};

// Records every report; `react` may set the cancel flag at a chosen report.
class RecordingObserver : public IDiffRunObserver {
public:
    std::vector<Event> events;
    // Called from inside the run, after the event is stored; may be empty.
    std::function<void(const Event&)> react;

    void OnRunDone(int code) override { Add({Event::done, code}); }
    void OnRunStatus(const char* path, int kind) override { Add({Event::status, kind, path}); }
    void OnCurrentProgress(int position) override { Add({Event::current, position}); }
    void OnCompressProgress(int position) override { Add({Event::compress, position}); }
    // ASSERT_EQ returns from this function when it fails, so a record of another kind fails the
    // test and is not stored.
    void OnRunStat(const CDiffProgress& record) override {
        ASSERT_EQ(record.nKind, CDiffProgress::kindFileDone);
        Add({Event::stat, 0, record.pszPath, record.nFileSize, record.nDiffSize});
    }
    void OnRunError(const std::string& reason) override { Add({Event::error, 0, reason}); }

    std::vector<Event> Of(Event::Kind kind) const {
        std::vector<Event> found;
        std::ranges::copy_if(events, std::back_inserter(found),
                             [&](const Event& e) { return e.kind == kind; });
        return found;
    }

private:
    // The event is stored before `react` runs, so a hook that looks at `events` already finds the
    // report it was called for.
    void Add(Event event) {
        events.push_back(event);
        if (react)
            react(event);
    }
};

// The defaults ask for a plain diff without options, with `critical` at 64 MiB (64 << 20 =
// 67108864). A test changes only the fields it is about.
struct RunOptions {
    bool sfx = false;
    SfxModule module;
    std::string regPath;
    std::string title;
    uint32_t critical = 64 << 20;
};

// Gives a file's bytes as a string, so that the content can be compared with a literal.
std::string Text(const std::string& path) {
    const Bytes bytes = ReadAll(path);
    return std::string(bytes.begin(), bytes.end());
}

// The two versions and the diff file are siblings in the temporary folder, so by default the diff
// lies outside both trees it describes. Tests of refused places pass their own paths.
class DiffRunTest : public testing::Test {
public:
    std::string OldPath() const { return m_tmp / "old"; }
    std::string NewPath() const { return m_tmp / "new"; }
    std::string DiffPath() const { return m_tmp / "out.zv"; }

protected:
    // Everything in the temporary folder, versions and diff file included:
    // a run leaves nothing else behind.
    std::vector<std::string> Entries() const {
        // Directory iteration has no fixed order, so the names are sorted. Two lists taken before
        // and after a run can then be compared directly, and one extra or missing entry shows.
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_tmp.Path()))
            names.push_back(fs::relative(entry.path(), m_tmp.Path()).string());
        std::ranges::sort(names);
        return names;
    }

    // Adds to what is already on disk. A test that loops over cases has to remove the earlier
    // trees first, or their files would count as part of the new versions.
    void MakeVersions(const TreeLayout& oldLayout, const TreeLayout& newLayout) {
        MakeTree(OldPath(), oldLayout);
        MakeTree(NewPath(), newLayout);
    }

    // Runs and checks the rules every run keeps: exactly one completion, as
    // the last report; bars inside their range.
    int Run(const RunOptions& options = {}) {
        // A new run for each call, so a cancel flag set in one case does not carry over to the
        // next.
        DiffRun run;
        // The hook refers to the local `run`, so it is good for this call only; each call installs
        // a new one. `m_onEvent` is looked up at every report and may be empty.
        m_observer.react = [&](const Event& e) {
            if (m_onEvent)
                m_onEvent(e, run);
        };
        // Both bars get the range 500, which is the upper limit checked below and the full
        // position the tests expect.
        run.Set(&m_observer, options.critical, OldPath(), NewPath(), DiffPath(), 500, 500,
                options.sfx, options.regPath, options.title);
        RunDiff(run, options.module);
        const auto& events = m_observer.events;
        EXPECT_FALSE(events.empty());
        // Counts over the whole list, so a second call without clearing the events would find two
        // completions and fail.
        EXPECT_EQ(m_observer.Of(Event::done).size(), 1u);
        EXPECT_EQ(events.back().kind, Event::done);
        for (const Event& e : events) {
            if (e.kind == Event::current || e.kind == Event::compress) {
                EXPECT_TRUE(e.value >= 0 && e.value <= 500) << e.value;
            }
        }
        // The last event is the completion, so its value is the code of the run. With no events at
        // all, -1 stands in, and the check above has already failed.
        return events.empty() ? -1 : events.back().value;
    }

    TempFolder m_tmp;
    RecordingObserver m_observer;
    // Gets each report and the run it came from, so a test can change files or set the cancel flag
    // at an exact stage.
    std::function<void(const Event&, DiffRun&)> m_onEvent;
};

// Takes the highest byte first by shifting 24, 16, 8 and 0 bits: 29 is appended as 00 00 00 1D.
void WriteBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// Pins the exact bytes of a diff with nothing in it, then the scan reports. Any change to the
// header, the option list, the container or the checksum shows here first.
TEST_F(DiffRunTest, IdenticalFoldersGiveTheSmallestPlainDiffByteForByte) {
    MakeVersions({{{"a.txt", "same"}, {"sub/b.bin", std::string("\0\1\2", 3)}}, {"empty"}},
                 {{{"a.txt", "same"}, {"sub/b.bin", std::string("\0\1\2", 3)}}, {"empty"}});
    // The two trees are written at different moments, and times are part of what a diff has to
    // rebuild. They are copied over so that the versions are identical in that respect too,
    // folders included.
    for (const char* path : {"a.txt", "sub/b.bin", "sub", "empty"})
        fs::last_write_time(m_tmp.Path() / "new" / path,
                            fs::last_write_time(m_tmp.Path() / "old" / path));

    ASSERT_EQ(Run(), diffDone);

    std::vector<uint8_t> expected = {'A', 'C', 'P', ':', 'D', 'I', 'F', 'F', 4, 2, 0};
    // Counts the bytes in front of the checksum: 11 of magic and version, 4 for this offset, 1 for
    // the option end, 4 for the container length and 9 of container make 29.
    WriteBigEndian(expected, 29); // the trailer offset
    expected.push_back(0);        // no options
    WriteBigEndian(expected, 9);  // the stored container of the five-byte end mark
    for (uint8_t byte : {0x05, 0x00, 0x00, 0x80, 0x80, 0xF7, 0xB8, 0x25, 0x6B})
        expected.push_back(byte);
    // The checksum covers everything before it. It is computed from the 29 bytes before the call
    // appends its own four, so the whole file has 33.
    WriteBigEndian(expected, Crc(expected));
    EXPECT_EQ(ReadAll(DiffPath()), expected);

    EXPECT_TRUE(m_observer.Of(Event::stat).empty());
    // Every entry of both folders once, the old folder's first; within a
    // folder in the order the file system lists them.
    std::vector<std::string> scanned;
    // No status but scanning may appear, since no file was added, changed or deleted.
    for (const Event& e : m_observer.Of(Event::status)) {
        EXPECT_EQ(e.value, statusScanning);
        scanned.push_back(e.text);
    }
    const std::string o = OldPath(), n = NewPath();
    const std::vector<std::string> oldEntries = {o, o + "/a.txt", o + "/empty", o + "/sub",
                                                 o + "/sub/b.bin"};
    // Five entries for each folder, the folder itself counted, so ten in all. This must hold
    // before the list is split at index 5.
    ASSERT_EQ(scanned.size(), 2 * oldEntries.size());
    EXPECT_EQ(scanned[0], o);
    EXPECT_EQ(scanned[oldEntries.size()], n);
    std::vector<std::string> oldHalf(scanned.begin(), scanned.begin() + 5);
    std::vector<std::string> newHalf(scanned.begin() + 5, scanned.end());
    // The root must come first in its half, as checked above; the order of the other entries is
    // left to the file system, so both halves are sorted before they are compared.
    std::ranges::sort(oldHalf);
    std::ranges::sort(newHalf);
    EXPECT_EQ(oldHalf, oldEntries);
    // Swaps the old root for the new one: the part after `o.size()` characters is the path within
    // the version, for example "/sub/b.bin".
    for (size_t i = 0; i < newHalf.size(); ++i)
        EXPECT_EQ(newHalf[i], n + oldEntries[i].substr(o.size()));
    const auto current = m_observer.Of(Event::current);
    ASSERT_FALSE(current.empty());
    // The bar ends full even though there was no file to diff.
    EXPECT_EQ(current.back().value, 500);
}

// A fresh generator on each call, so the content depends on the arguments and not on which test
// ran before.
std::string RandomString(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const Bytes bytes = RandomBytes(random, size);
    return std::string(bytes.begin(), bytes.end());
}

// `base` with a few bytes changed, a run inserted and a run removed.
std::string Edited(std::string base, unsigned seed) {
    // `base` must not be empty, as its size is the divisor below. From 200000 bytes, 300 go in at
    // 66666, then 500 go out at 100150, which leaves 199800. The insertion and the removal shift
    // what follows them, so the unchanged parts no longer sit at the same offsets.
    std::mt19937 random(seed);
    for (int i = 0; i < 20; ++i)
        base[random() % base.size()] = static_cast<char>(random());
    base.insert(base.size() / 3, RandomString(300, seed + 1));
    base.erase(base.size() / 2, 500);
    return base;
}

// Two versions and the `critical` value for the run between them. `name` goes into the failure
// trace.
struct PairCase {
    const char* name;
    TreeLayout oldLayout;
    TreeLayout newLayout;
    uint32_t critical;
};

std::vector<PairCase> PairCases() {
    const std::string big = RandomString(200000, 7);
    // Each line has 33 or 34 bytes, so the 2000 lines come to more than 66000. The cut at 30000
    // for the inserted line therefore falls well inside the text.
    const std::string text = [] {
        std::string t;
        for (int i = 0; i < 2000; ++i)
            t += "line " + std::to_string(i % 37) + " of a repetitive text file\n";
        return t;
    }();
    // The two cases of large edits have the same contents and differ only in `critical`, so both
    // must rebuild the same version. In the swap case one name turns from file to folder and
    // another from folder to file. The short versions go down to nothing: "five" grows from 5
    // bytes to 7, "six" shrinks from 6 to 2, and "e" starts empty.
    return {
        {"every kind of change",
         {{{"keep.txt", "unchanged"},
           {"change.txt", text},
           {"gone.txt", "deleted file"},
           {"old/inner/x.bin", RandomString(999, 1)},
           {"docs/readme", "v1"}},
          {"empty-old"}},
         {{{"keep.txt", "unchanged"},
           {"change.txt", text.substr(0, 30000) + "inserted\n" + text.substr(30000)},
           {"added.txt", "new file"},
           {"docs/readme", "v2 is longer"},
           {"docs/deep/er/file", RandomString(5000, 2)},
           {"tiny", "abc"},
           {"empty", ""}},
          {"empty-new"}},
         64 << 20},
        {"large edits in memory",
         {{{"big.bin", big}}, {}},
         {{{"big.bin", Edited(big, 3)}}, {}},
         64 << 20},
        {"large edits streamed",
         {{{"big.bin", big}}, {}},
         {{{"big.bin", Edited(big, 3)}}, {}},
         1024},
        {"everything added",
         {{}, {}},
         {{{"a", text}, {"f/b", big.substr(0, 70000)}}, {"f/g"}},
         64 << 20},
        {"everything deleted", {{{"a", text}, {"f/b", "x"}}, {"f/g"}}, {{}, {}}, 64 << 20},
        {"file and folder swap",
         {{{"was-file", "content"}, {"was-folder/in.txt", "inside"}}, {}},
         {{{"was-folder", "now a file"}, {"was-file/in.txt", "now inside"}}, {}},
         64 << 20},
        {"short versions",
         {{{"one", "1"}, {"five", "12345"}, {"six", "123456"}, {"e", ""}}, {}},
         {{{"one", "2"}, {"five", "1234567"}, {"six", "12"}, {"e", "x"}}, {}},
         64 << 20},
    };
}

// Takes each pair through the full circle: run, decode, apply to the old snapshot, compare with
// the new one. The old folder is read again after the run, so a run that altered it would show up
// as well.
TEST_F(DiffRunTest, EveryDiffRebuildsTheNewVersionAndReportsEachFile) {
    for (const PairCase& c : PairCases()) {
        SCOPED_TRACE(c.name);
        // Removes the trees of the case before; a file left over would belong to both the scan and
        // the snapshot of this case.
        fs::remove_all(m_tmp.Path());
        fs::create_directories(m_tmp.Path());
        m_observer.events.clear();
        MakeVersions(c.oldLayout, c.newLayout);

        RunOptions options;
        options.critical = c.critical;
        ASSERT_EQ(Run(options), diffDone);

        DecodedDiff diff;
        ASSERT_NO_THROW(diff = DecodeDiff(ReadAll(DiffPath())));
        EXPECT_FALSE(diff.hasTitle || diff.hasRegPath);
        Folder rebuilt;
        ASSERT_NO_THROW(rebuilt = ApplyDiff(TakeSnapshot(OldPath()), diff));
        // An empty string means no difference; otherwise the failure message names the first path
        // that differs.
        EXPECT_EQ(FolderDifference(rebuilt, TakeSnapshot(NewPath())), "");

        // One statistics report per data block, in record order, with the
        // new version's path and length and the block's size.
        std::vector<Event> expected;
        for (const BodyItem& item : diff.items) {
            // Records of the other kinds carry no data block and give no statistics report.
            if (item.kind != 4 && item.kind != 5)
                continue;
            // The diff stores paths with backslashes, while the reports use the system's own
            // separator.
            std::string native = item.path;
            std::ranges::replace(native, '\\', '/');
            const std::string full = NewPath() + "/" + native;
            // The reported diff size is four bytes more than the length of the block. The file
            // size is taken from the new folder on disk, so it is compared with something the diff
            // did not supply.
            expected.push_back({Event::stat, 0, full, static_cast<int32_t>(fs::file_size(full)),
                                static_cast<int32_t>(item.block.length + 4)});
        }
        const auto stats = m_observer.Of(Event::stat);
        ASSERT_EQ(stats.size(), expected.size());
        // Compared by position, so the reports must come in the order of the records and not
        // merely be the same set.
        for (size_t i = 0; i < stats.size(); ++i) {
            EXPECT_EQ(stats[i].text, expected[i].text);
            EXPECT_EQ(stats[i].fileSize, expected[i].fileSize) << stats[i].text;
            EXPECT_EQ(stats[i].diffSize, expected[i].diffSize) << stats[i].text;
        }
    }
}

// Walks the list once with a single iterator. Since nothing is skipped after the scans, an extra
// or misplaced report breaks the walk at that point.
TEST_F(DiffRunTest, EachFileIsAnnouncedThenProgressesThenReported) {
    const std::string big = RandomString(300000, 11);
    MakeVersions({{{"changed.bin", big}}, {}},
                 {{{"changed.bin", Edited(big, 12)}, {"added.txt", "hello"}}, {}});
    ASSERT_EQ(Run(), diffDone);

    // After the scans: for each file its status, the bar at 0, positions
    // that only move, then its statistics; then the full bar, compression.
    const auto& events = m_observer.events;
    // Stops at the first status that is not 0, which leaves the scan reports behind.
    auto it = std::ranges::find_if(
        events, [](const Event& e) { return e.kind == Event::status && e.value != 0; });
    // The added file comes before the changed one. An added file is announced by its path in the
    // new folder, a changed one by its path in the old folder, although its statistics name the
    // new version.
    for (const auto& [kind, path] : {std::pair{statusAdded, NewPath() + "/added.txt"},
                                     std::pair{statusChanged, OldPath() + "/changed.bin"}}) {
        ASSERT_NE(it, events.end());
        EXPECT_EQ(it->kind, Event::status);
        EXPECT_EQ(it->value, kind);
        EXPECT_EQ(it->text, path);
        ++it;
        ASSERT_EQ(it->kind, Event::current);
        EXPECT_EQ(it->value, 0);
        // The 0 has just been checked, so each further position must be above it. A file may also
        // have no further positions, as a very short one can.
        int last = 0;
        for (++it; it != events.end() && it->kind == Event::current; ++it) {
            EXPECT_GT(it->value, last) << "a bar position sent twice or backwards";
            last = it->value;
        }
        ASSERT_NE(it, events.end());
        EXPECT_EQ(it->kind, Event::stat);
        ++it;
    }
    ASSERT_NE(it, events.end());
    EXPECT_EQ(it->kind, Event::current);
    EXPECT_EQ(it->value, 500);
    // Starts below zero so that 0 is allowed as the first position. If no compression report came
    // at all, `last` would stay -1 and the check for 500 would fail.
    int last = -1;
    for (++it; it != events.end() && it->kind == Event::compress; ++it) {
        EXPECT_GT(it->value, last);
        last = it->value;
    }
    EXPECT_EQ(last, 500);
    ASSERT_NE(it, events.end());
    EXPECT_EQ(it->kind, Event::done);
}

// Each case damages one folder or its path and expects the code for that side. `RunDiff` is called
// directly because the paths given to the run carry a suffix that `Run` does not offer.
TEST_F(DiffRunTest, MissingOrUnusableFoldersEndWithTheirCode) {
    struct Case {
        const char* name;
        // Runs after the trees are made and may be null, when the path alone is at fault.
        std::function<void(const DiffRunTest&)> spoil;
        std::string oldSuffix;
        std::string newSuffix;
        int code;
    };
    // A trailing separator gets the same code as a missing folder, even though the folder is
    // there. The last case leaves something at the new path that exists but is not a folder.
    const Case cases[] = {
        {"old folder missing", [](const DiffRunTest& t) { fs::remove_all(t.OldPath()); }, "", "",
         diffNoOldFolder},
        {"new folder missing", [](const DiffRunTest& t) { fs::remove_all(t.NewPath()); }, "", "",
         diffNoNewFolder},
        {"old path with a trailing separator", nullptr, "/", "", diffNoOldFolder},
        {"new path with a trailing separator", nullptr, "", "/", diffNoNewFolder},
        {"new path names a file",
         [](const DiffRunTest& t) {
             fs::remove_all(t.NewPath());
             WriteBytes(t.NewPath(), "not a folder");
         },
         "", "", diffNoNewFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_tmp.Path());
        m_observer.events.clear();
        MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}}, {}});
        WriteBytes(DiffPath(), "an older diff");
        if (c.spoil)
            c.spoil(*this);
        // Taken after `spoil`, so the damage itself is not counted as a change made by the run.
        const std::vector<std::string> before = Entries();
        DiffRun run;
        run.Set(&m_observer, 1 << 20, OldPath() + c.oldSuffix, NewPath() + c.newSuffix, DiffPath(),
                500, 500, false, "", "");
        RunDiff(run, {});
        ASSERT_FALSE(m_observer.events.empty());
        EXPECT_EQ(m_observer.events.back().kind, Event::done);
        EXPECT_EQ(m_observer.events.back().value, c.code);
        // A run that fails leaves the diff file it would have replaced.
        EXPECT_EQ(Text(DiffPath()), "an older diff");
        EXPECT_EQ(Entries(), before);
    }
}

// The folder for the diff file does not exist, so the system's own error text follows the path in
// the report.
TEST_F(DiffRunTest, DiffFileThatCannotBeCreatedGivesCode1) {
    MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}}, {}});
    DiffRun run;
    run.Set(&m_observer, 1 << 20, OldPath(), NewPath(), m_tmp / "no/such/folder/out.zv", 500, 500,
            false, "", "");
    RunDiff(run, {});
    // Just the error and the completion: neither a scan nor a bar report comes before them, so the
    // failure is found before the folders are read.
    ASSERT_EQ(m_observer.events.size(), 2u);
    EXPECT_EQ(m_observer.events[0].kind, Event::error);
    EXPECT_EQ(m_observer.events[0].text,
              m_tmp / "no/such/folder/out.zv" + ": No such file or directory");
    EXPECT_EQ(m_observer.events[1].kind, Event::done);
    EXPECT_EQ(m_observer.events[1].value, diffCannotCreate);
}

// A diff cannot hold a pipe, a socket or a device, and one made without
// them would delete them on every target: the run stops at the first one,
// naming it, and leaves no diff file.
TEST_F(DiffRunTest, SpecialEntriesStopTheRunNamingTheirPath) {
    const struct {
        const char* name;
        const char* path;
        bool socket; // else a pipe
    } cases[] = {
        {"PipeInTheNewVersion", "new/sub/pipe", false},
        {"SocketInTheOldVersion", "old/socket", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(OldPath());
        fs::remove_all(NewPath());
        m_observer.events.clear();
        MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}}, {"sub"}});
        // Each path names its version as the first folder, so the two cases cover one side each.
        const std::string path = m_tmp / c.path;
        // The trees must exist first, as neither call creates parent folders. A failure here stops
        // the test, since a run without the special entry would prove nothing.
        ASSERT_TRUE(c.socket ? MakeSocket(path) : mkfifo(path.c_str(), 0644) == 0) << path;
        // Includes the pipe or socket but no diff file, so the comparison after the run also shows
        // that none was left.
        const std::vector<std::string> before = Entries();
        EXPECT_EQ(Run(), diffWriteFailed);
        const auto errors = m_observer.Of(Event::error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].text, path + ": a device, pipe or socket cannot go into a diff");
        EXPECT_EQ(Entries(), before);
    }
}

TEST_F(DiffRunTest, FileGoneBetweenScanAndDiffFailsWithItsPath) {
    MakeVersions({{}, {}}, {{{"first", "1"}, {"second", "2"}}, {}});
    const std::string second = NewPath() + "/second";
    // The status for an added file comes after both scans, so `second` is already listed when it
    // disappears. If the hook fires again, `fs::remove` finds nothing and just returns false.
    m_onEvent = [&](const Event& e, DiffRun&) {
        if (e.kind == Event::status && e.value == statusAdded)
            fs::remove(second);
    };
    EXPECT_EQ(Run(), diffWriteFailed);
    const auto errors = m_observer.Of(Event::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find(second), std::string::npos) << errors[0].text;
    // What the failed run leaves at the diff path must not pass for a diff. The test expects the
    // exception type `DecodeDiff` throws for a short file, a wrong offset or a wrong checksum.
    EXPECT_THROW(DecodeDiff(ReadAll(DiffPath())), std::runtime_error);
}

TEST_F(DiffRunTest, FileChangedBetweenScanAndDiffStopsWithItsPath) {
    MakeVersions({{{"a", "old text"}}, {}}, {{{"a", "new text"}}, {}});
    const std::string changed = NewPath() + "/a";
    // Rewrites the file once it is announced as changed, that is after the scan. Its length goes
    // from 8 bytes to 10, so it no longer matches what was scanned.
    m_onEvent = [&](const Event& e, DiffRun&) {
        if (e.kind == Event::status && e.value == statusChanged)
            WriteBytes(changed, "other text");
    };
    EXPECT_EQ(Run(), diffWriteFailed);
    const auto errors = m_observer.Of(Event::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("\"" + changed + "\" changed while the diff was being made"),
              std::string::npos)
        << errors[0].text;
    EXPECT_THROW(DecodeDiff(ReadAll(DiffPath())), std::runtime_error);
}

TEST_F(DiffRunTest, DiffFileInsideAVersionFolderIsRefused) {
    // Written while it is read as part of a version, it could not rebuild it.
    for (const std::string folder : {"old", "new/sub"}) {
        SCOPED_TRACE(folder);
        fs::remove_all(m_tmp.Path());
        m_observer.events.clear();
        MakeVersions({{{"a", "1"}}, {"sub"}}, {{{"a", "2"}}, {"sub"}});
        // Reached through "." and ".." so that only the resolved path tells.
        const std::string diffFile = m_tmp / ("new/./../" + folder + "/out.zv");
        // The file exists before the run, so its content shows whether the refusal came before it
        // was opened for writing. The versions are made first because the path leads through
        // `new`.
        WriteBytes(diffFile, "kept");
        const std::vector<std::string> before = Entries();
        DiffRun run;
        run.Set(&m_observer, 1 << 20, OldPath(), NewPath(), diffFile, 500, 500, false, "", "");
        RunDiff(run, {});
        ASSERT_FALSE(m_observer.events.empty());
        EXPECT_EQ(m_observer.events.back().value, diffWriteFailed);
        const auto errors = m_observer.Of(Event::error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].text.find(diffFile), std::string::npos) << errors[0].text;
        // Refused before anything is created: no scan saw a file of the run.
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(Text(diffFile), "kept");
        // Without a scanning status, the refusal must have come before either folder was read.
        EXPECT_TRUE(m_observer.Of(Event::status).empty());
    }
}

// The literal holds one backslash, which is an ordinary character in a file name here. In the diff
// it separates folders, so the name would come back as a file "slash.txt" in a folder "back".
TEST_F(DiffRunTest, NameTheFormatCannotHoldStopsWithItsPathAndNoValidDiff) {
    MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}, {"back\\slash.txt", "x"}}, {}});
    EXPECT_EQ(Run(), diffWriteFailed);
    const auto errors = m_observer.Of(Event::error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].text.find("back\\slash.txt"), std::string::npos) << errors[0].text;
    EXPECT_THROW(DecodeDiff(ReadAll(DiffPath())), std::runtime_error);
}

// Sets the cancel flag at four stages. While a folder is scanned, the run ends with the code for
// that folder being unusable; later it ends with `diffCancelled`.
TEST_F(DiffRunTest, CancellationEndsWithTheCodeOfItsStage) {
    const std::string big = RandomString(100000, 5);
    struct Case {
        const char* name;
        // Picks the report at which to cancel. It may match again later, which only sets the flag
        // once more.
        std::function<bool(const Event&)> cancelAt;
        int code;
    };
    const std::string newFolder = NewPath();
    // The new folder's own path is the first thing its scan reports, so that case stops at the
    // start of the second scan. A bar position above 0 is needed for the diff stage, as 0 is sent
    // before any work on a file; the 100000 bytes give it positions to pass.
    const Case cases[] = {
        {"scan of the old folder",
         [](const Event& e) { return e.kind == Event::status && e.text.ends_with("/old/f1"); },
         diffNoOldFolder},
        {"scan of the new folder",
         [&](const Event& e) { return e.kind == Event::status && e.text == newFolder; },
         diffNoNewFolder},
        {"while a file is diffed",
         [](const Event& e) { return e.kind == Event::current && e.value > 0; }, diffCancelled},
        {"while the body is compressed", [](const Event& e) { return e.kind == Event::compress; },
         diffCancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_tmp.Path());
        m_observer.events.clear();
        MakeVersions({{{"f1", big}}, {}}, {{{"f1", Edited(big, 6)}, {"f2", big}}, {}});
        // Set again for each case because it refers to the loop's `c`.
        m_onEvent = [&](const Event& e, DiffRun& run) {
            if (c.cancelAt(e))
                run.bCancel = true;
        };
        WriteBytes(DiffPath(), "an older diff");
        const std::vector<std::string> before = Entries();
        EXPECT_EQ(Run(), c.code);
        // Nothing of the cancelled diff is left, and the older one is whole.
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(Text(DiffPath()), "an older diff");
    }
}

// Runs one pair of versions with four sets of options and checks which of them reach the file. The
// title is written only for an SFX diff; the diff itself must rebuild the new version in each
// case.
TEST_F(DiffRunTest, OptionsFollowTheKindOfDiff) {
    MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}}, {}});
    const std::string module = m_tmp / "KelpaW";
    const std::string moduleBytes = "patcher image" + RandomString(3000, 9);
    WriteBytes(module, moduleBytes);
    const Bytes moduleData(moduleBytes.begin(), moduleBytes.end());
    // The CRC is the real one of the module just written, so the module is accepted and the cases
    // are about options only.
    const SfxModule sfx{module, Crc(moduleData), true};
    struct Case {
        const char* name;
        bool sfx;
        std::string regPath;
        std::string title;
        bool titleWritten;
    };
    const Case cases[] = {
        {"SFX with title and registry path", true, "HKLM\\Key\\Value", "My Update", true},
        {"SFX with registry path only", true, "HKCU\\Key\\", "", false},
        {"plain diff drops the title", false, "", "Not For Plain", false},
        {"SFX without options", true, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_observer.events.clear();
        RunOptions options{c.sfx, sfx, c.regPath, c.title};
        ASSERT_EQ(Run(options), diffDone);
        const Bytes file = ReadAll(DiffPath());
        // An SFX file is the module's 3013 bytes followed by the diff. For a plain diff the prefix
        // is 0, and the comparison below covers an empty range.
        const size_t prefix = c.sfx ? moduleData.size() : 0;
        ASSERT_GE(file.size(), prefix);
        EXPECT_TRUE(std::equal(moduleData.begin(), moduleData.begin() + prefix, file.begin()));
        DecodedDiff diff;
        ASSERT_NO_THROW(diff = DecodeDiff(file, prefix));
        EXPECT_EQ(diff.hasTitle, c.titleWritten);
        EXPECT_EQ(diff.title, c.titleWritten ? c.title : "");
        EXPECT_EQ(diff.hasRegPath, !c.regPath.empty());
        EXPECT_EQ(diff.regPath, c.regPath);
        EXPECT_EQ(
            FolderDifference(ApplyDiff(TakeSnapshot(OldPath()), diff), TakeSnapshot(NewPath())),
            "");
    }
}

// An option's length is stored in two bytes, so 65535 is the longest text. The first path has 9 +
// 65536 = 65545 characters and must be refused, not cut short. The second run has exactly 65535
// and must come back whole; it is a plain diff, which keeps a registry path though it drops a
// title.
TEST_F(DiffRunTest, OptionLongerThanItsLengthFieldIsRefused) {
    MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}}, {}});
    RunOptions options;
    options.regPath = "HKCU\\Key\\" + std::string(65536, 'v');
    EXPECT_EQ(Run(options), diffWriteFailed);
    EXPECT_EQ(m_observer.Of(Event::error).size(), 1u);
    EXPECT_THROW(DecodeDiff(ReadAll(DiffPath())), std::runtime_error);

    m_observer.events.clear();
    options.regPath.resize(65535);
    EXPECT_EQ(Run(options), diffDone);
    DecodedDiff diff;
    ASSERT_NO_THROW(diff = DecodeDiff(ReadAll(DiffPath())));
    EXPECT_EQ(diff.regPath, options.regPath);
}

TEST_F(DiffRunTest, SfxModuleMissingOrForeignLeavesTheDiffFileAlone) {
    MakeVersions({{{"a", "1"}}, {}}, {{{"a", "2"}}, {}});
    const std::string module = m_tmp / "KelpaW";
    WriteBytes(module, "some other patcher");
    // The true CRC, so that the first and last cases fail for their own reason and not for a wrong
    // checksum.
    const uint32_t crc = Crc(ReadAll(module));
    struct Case {
        const char* name;
        SfxModule sfx;
        int code;
    };
    // Flipping one bit of the CRC is enough to make the module a foreign one. The last case has
    // the right file and CRC, and only the flag turns it down.
    const Case cases[] = {
        {"module missing", {m_tmp / "NoSuchKelpaW", crc, true}, diffNoSfxModule},
        {"module with another CRC", {module, crc ^ 1, true}, diffBadSfxModule},
        {"build without a patcher", {module, crc, false}, diffBadSfxModule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_observer.events.clear();
        // Written again for each case, so that each starts with a whole older diff to lose.
        WriteBytes(DiffPath(), "an older diff");
        RunOptions options;
        options.sfx = true;
        options.module = c.sfx;
        EXPECT_EQ(Run(options), c.code);
        // The one event is the completion: these failures give neither a status nor an error text,
        // just their code.
        EXPECT_EQ(m_observer.events.size(), 1u) << "nothing is scanned";
        const Bytes kept = ReadAll(DiffPath());
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "an older diff");
    }
}

} // namespace
