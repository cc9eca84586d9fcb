/*
 * Turns the numbers that a run reports into displayable texts. Completion codes, warning codes and
 * item kinds each index their own table of string ids through LookUp, and the id found is then
 * loaded or formatted from KelpaWStrings(). RunDoneMessage settles cancellation and success before
 * it asks its table, because these two depend on flags as well as on the code. Nothing here keeps
 * state between calls, so the caller has to pass in what it remembers of the run, such as whether
 * warnings were shown.
 */
#include "kelpaw/PatcherTexts.h"

#include "format/DiffFormat.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatchRun.h"
#include "patch/MkPatch.h"
#include "platform/Path.h"

#include <utility>

namespace {

// The message of each completion code, by code; 0 where a code has none.
// A success and a cancellation are decided before the table is asked.
constexpr unsigned kFailureMessages[] = {
    0,                        // 0 success
    IDS_CANNOT_OPEN_DIFF,     // 1
    0,                        // 2
    IDS_CANCELLED,            // 3
    IDS_UNKNOWN_ERROR,        // 4
    IDS_UNKNOWN_FORMAT,       // 5
    IDS_UNSUPPORTED_VERSION,  // 6
    IDS_BROKEN_DIFF,          // 7
    IDS_UNEXPECTED_END,       // 8
    IDS_CRC_MISMATCH,         // 9
    IDS_CANNOT_CREATE_FOLDER, // 10
    IDS_FILE_MISSING,         // 11
    IDS_FOLDER_MISSING,       // 12
    IDS_NO_TEMP_FILE,         // 13
    0,                        // 14
    IDS_CANNOT_CREATE_FILE,   // 15
    IDS_CANNOT_OPEN_FILE,     // 16
    IDS_WRONG_SIZE,           // 17
    IDS_FILE_IN_USE,          // 18
    IDS_JOURNAL_DAMAGED,      // 19
    IDS_TARGET_BUSY,          // 20
};

// The line of each warning code, by code.
constexpr unsigned kWarningTexts[] = {
    0,                           // 0
    IDS_WARN_FOLDER_MISSING,     // 1
    IDS_WARN_FOLDER_IS_FILE,     // 2
    IDS_WARN_FILE_MISSING,       // 3
    IDS_WARN_FILE_IS_FOLDER,     // 4
    IDS_WARN_FOLDER_NOT_REMOVED, // 5
    IDS_WARN_FILE_NOT_DELETED,   // 6
    IDS_WARN_NOT_RESTORED,       // 7
    0,                           // 8
    IDS_WARN_ADDED_FILE,         // 9
    IDS_WARN_ADDED_FOLDER,       // 10
    IDS_RECOVERED_ROLLED_BACK,   // 11
    IDS_RECOVERED_COMMITTED,     // 12
};

// The text of each item kind, by kind.
constexpr unsigned kItemKindTexts[] = {
    0,                          // 0
    IDS_CONSOLE_DELETED_FOLDER, // 1
    IDS_CONSOLE_DELETED_FILE,   // 2
    IDS_CONSOLE_ADDED_FOLDER,   // 3
    IDS_CONSOLE_ADDED_FILE,     // 4
    IDS_CONSOLE_CHANGED_FILE,   // 5
    IDS_CONSOLE_FILE_STATE,     // 6
    IDS_CONSOLE_FOLDER_STATE,   // 7
};

// The position in the table is the code itself, so an entry has to keep its place and a code
// without a text needs its 0. A code outside the table gives the same 0 as a gap: warning 8 hits a
// gap and warning 13 lies past the 13 entries, and callers test for both with one comparison.
template <size_t N> unsigned LookUp(const unsigned (&table)[N], int code) {
    return code >= 0 && static_cast<size_t>(code) < N ? table[code] : 0;
}

// Building a string_view from a null pointer is undefined, so a missing name becomes empty text
// before it is formatted.
std::string_view OrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Adds the separator only where the folder does not already end with one: with '/' as the native
// separator, "/home" gives "/home/Target" and the root "/" gives "/Target", not "//Target".
std::string WithSeparator(std::string_view folder, std::string_view name) {
    std::string path(folder);
    if (!path.ends_with(platform::kPathSeparator))
        path += platform::kPathSeparator;
    return path.append(name);
}

} // namespace

std::optional<PatcherMessage> RunDoneMessage(int code, const std::string& path,
                                             bool cancelRequested, bool warningsShown,
                                             const std::string& reason) {
    const CStringTable& strings = KelpaWStrings();
    // Stands before the table lookup, so after a cancellation request even a code without a
    // message gets the cancellation text. A run that succeeded in spite of the request passes by
    // here and is reported as patched.
    if (code != runPatched && cancelRequested)
        return PatcherMessage{FormatString(strings, IDS_CANCELLED, {}), MessageIcon::warning};
    if (code == runPatched) {
        const unsigned id = warningsShown ? IDS_PATCHED_WITH_WARNINGS : IDS_PATCHED;
        return PatcherMessage{FormatString(strings, id, {}), MessageIcon::information};
    }
    const unsigned id = LookUp(kFailureMessages, code);
    if (id == 0)
        return std::nullopt;
    // runCancelled gets here when the run reports it but the caller did not set cancelRequested;
    // the table and this line then give the same text and icon as the branch above.
    const bool warningIcon = code == runCannotOpen || code == runCancelled;
    std::string text = FormatString(strings, id, {path});
    if (!reason.empty())
        text += "\n" + reason;
    return PatcherMessage{std::move(text),
                          warningIcon ? MessageIcon::warning : MessageIcon::information};
}

// With warnings the window stays open, so that the user can still read them after the success box.
bool ClosesAfterRun(int code, bool warningsShown, bool selfExtracting) {
    return code == runPatched && !warningsShown && selfExtracting;
}

std::string WarningText(const PatchNotify& notify) {
    const unsigned id = LookUp(kWarningTexts, notify.nCode);
    if (id == 0)
        return {};
    return FormatString(KelpaWStrings(), id, {OrEmpty(notify.pszName), OrEmpty(notify.pszName2)});
}

std::string ItemKindText(int kind) {
    const unsigned id = LookUp(kItemKindTexts, kind);
    return id == 0 ? std::string() : std::string(KelpaWStrings().Load(id));
}

std::string CurrentFileStatus(std::string_view path) {
    return FormatString(KelpaWStrings(), IDS_STATUS_CURRENT, {path});
}

std::string PatcherTitle(const std::string& diffTitle) {
    // A title read from diff data that later proved unusable still counts here, since
    // SelfExtractInfo keeps it.
    if (!diffTitle.empty())
        return diffTitle;
    return FormatString(
        KelpaWStrings(), IDS_TITLE,
        {DiffFormat::kVersionMajor, DiffFormat::kVersionMinor, DiffFormat::kVersionThird});
}

std::string DefaultTargetFolder(std::string_view currentFolder) {
    return WithSeparator(currentFolder, "Target");
}

std::string DefaultDiffFile(std::string_view currentFolder) {
    return WithSeparator(currentFolder, "default.zv");
}
