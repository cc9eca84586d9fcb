/*
 * Builds the reports of a list and of a check as strings and leaves the printing to the caller.
 * For each of the two there is a text form, with translated messages and names passed through
 * PrintableName, and a JSON form with fixed English words and unaltered paths. Both forms of the
 * list draw on the same size and count helpers, so they agree on what an item shows. Both forms of
 * the check walk the findings in their given order, and CheckStatus takes the exit status from the
 * first failure among them.
 */
#include "kelpaw/DiffReports.h"

#include "common/PackedAttributes.h"
#include "format/DiffFormat.h"
#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatchRun.h"
#include "kelpaw/PatcherTexts.h"
#include "patch/PatchJournal.h"
#include "platform/Path.h"
#include "shell/Json.h"
#include "shell/PrintableName.h"
#include "shell/ProgressLine.h"

#include <algorithm>
#include <array>

namespace {

using namespace DiffFormat;

constexpr size_t kColumnGap = 2;
constexpr size_t kSizeColumn = 10; // up to 9,999,999,999 bytes aligned

struct ItemCounts {
    int nAdded = 0;
    int nChanged = 0;
    int nDeleted = 0;
};

// Changes of attributes alone count as changed, for files and folders alike. For the seven kinds
// handled here the three counts add up to the number of items.
ItemCounts CountItems(const std::vector<ListedItem>& items) {
    ItemCounts counts;
    for (const ListedItem& listed : items) {
        switch (listed.item.nKind) {
        case kDeletedFolder:
        case kDeletedFile:
            ++counts.nDeleted;
            break;
        case kAddedFolder:
        case kAddedFile:
            ++counts.nAdded;
            break;
        case kChangedFile:
        case kChangedFileState:
        case kChangedFolderState:
            ++counts.nChanged;
            break;
        }
    }
    return counts;
}

// Works with the width on screen, not the byte count, so names outside ASCII still line up. Text
// wider than the column is neither cut nor an error: the gap is empty and the rest of the row
// moves right. For example, "1234" in a width of 10, aligned right, gets six spaces in front.
std::string Padded(std::string_view text, size_t width, bool right) {
    const size_t shown = DisplayWidth(text);
    const std::string gap(width > shown ? width - shown : 0, ' ');
    return right ? gap + std::string(text) : std::string(text) + gap;
}

// The four column titles of the list, from one text.
std::array<std::string, 4> ListTitles() {
    const std::string text(KelpaWStrings().Load(IDS_CONSOLE_LIST_HEADER));
    std::array<std::string, 4> titles;
    size_t start = 0;
    for (std::string& title : titles) {
        // A missing line break makes find return npos, which min turns into the end of the text.
        // Together with the same limit on the next start this keeps substr within range, so a text
        // with too few titles leaves the rest empty: "A\nB" gives "A", "B", "" and "".
        const size_t end = std::min(text.find('\n', start), text.size());
        title = text.substr(start, end - start);
        start = std::min(end + 1, text.size());
    }
    return titles;
}

std::string SizeText(const std::optional<uint64_t>& size) {
    return size ? std::to_string(*size) : "-";
}

// Only a changed file has an old size to show. For other kinds the sizes may be present, but the
// old one is ignored: the table then has "-" and the JSON has no oldSize member.
std::optional<uint64_t> OldSizeOf(const ListedItem& listed) {
    if (listed.item.nKind == kChangedFile && listed.sizes)
        return listed.sizes->nOldSize;
    return std::nullopt;
}

std::optional<uint64_t> NewSizeOf(const ListedItem& listed) {
    if (listed.sizes)
        return listed.sizes->nNewSize;
    return std::nullopt;
}

// These words are part of the JSON output and must stay stable and untranslated. An item reported
// as "attributes" here is still counted under "changed" in the totals of ListJson.
const char* ChangeName(ItemKind kind) {
    switch (kind) {
    case kDeletedFolder:
    case kDeletedFile:
        return "deleted";
    case kAddedFolder:
    case kAddedFile:
        return "added";
    case kChangedFile:
        return "changed";
    case kChangedFileState:
    case kChangedFolderState:
        return "attributes";
    }
    return "";
}

// Links have no item kind of their own; they are file items whose attributes carry the packedLink
// bit. The bit is not looked at for folders.
const char* EntryKindName(const DiffItem& item) {
    switch (item.nKind) {
    case kDeletedFolder:
    case kAddedFolder:
    case kChangedFolderState:
        return "folder";
    case kDeletedFile:
    case kAddedFile:
    case kChangedFile:
    case kChangedFileState:
        return (item.nAttributes & packedLink) ? "link" : "file";
    }
    return "";
}

// The members present depend on the kind, so a reader of the JSON must expect gaps. dwCrc is the
// old checksum of a deleted or changed file, but the one unchanged checksum when only the state
// differs, hence the separate name "crc". A changed file has both oldCrc and newCrc, an added file
// only newCrc, and folders have none. Deleted items carry no attributes.
std::string ItemJson(const ListedItem& listed) {
    const DiffItem& item = listed.item;
    CJsonObject object;
    object.AddText("change", ChangeName(item.nKind))
        .AddText("kind", EntryKindName(item))
        .AddText("path", item.strPath);
    if (const auto oldSize = OldSizeOf(listed))
        object.AddNumber("oldSize", static_cast<int64_t>(*oldSize));
    if (const auto newSize = NewSizeOf(listed))
        object.AddNumber("newSize", static_cast<int64_t>(*newSize));
    if (item.nKind == kDeletedFile || item.nKind == kChangedFile)
        object.AddNumber("oldCrc", item.dwCrc);
    if (item.nKind == kAddedFile || item.nKind == kChangedFile)
        object.AddNumber("newCrc", item.dwNewCrc);
    if (item.nKind == kChangedFileState)
        object.AddNumber("crc", item.dwCrc);
    if (item.nKind != kDeletedFolder && item.nKind != kDeletedFile)
        object.AddNumber("attributes", item.nAttributes);
    return object.Text();
}

// The common head of both JSON reports. The title member is left out, not written empty, when the
// diff has no title.
CJsonObject DescribedShape(std::string_view shape, const DiffDescription& diff) {
    CJsonObject object = JsonShape(shape);
    object.AddText("diff", diff.strPath)
        .AddText("kind", diff.bSelfExtracting ? "self-extracting" : "plain");
    if (!diff.strTitle.empty())
        object.AddText("title", diff.strTitle);
    return object;
}

// An empty relative path stands for the target folder itself, so nothing is joined to it.
std::string FullPathOf(const std::string& target, const std::string& relative) {
    return relative.empty() ? target : platform::JoinPath(target, relative);
}

// The words a script matches instead of the translated messages.
const char* FindingReason(const CheckFinding& finding) {
    // The flag decides whether nCode is read as a failure or as a warning code, so a new code
    // belongs in the switch of its own group. Codes without a word of their own fall back to
    // "failure" or "warning".
    if (finding.bFailure) {
        switch (finding.nCode) {
        case patchCrcMismatch:
            return "crc-mismatch";
        case patchFolderCreate:
            return "folder-cannot-be-created";
        case patchFileMissing:
            return "file-missing";
        case patchFolderMissing:
            return "folder-missing";
        case patchFileCreate:
            return "file-cannot-be-created";
        case patchOldOpen:
            return "old-version-unreadable";
        case patchOldSize:
            return "old-size-mismatch";
        }
        return "failure";
    }
    switch (finding.nCode) {
    case warnFolderToDeleteMissing:
        return "folder-to-delete-missing";
    case warnFolderToDeleteIsFile:
        return "folder-to-delete-is-a-file";
    case warnFileToDeleteMissing:
        return "file-to-delete-missing";
    case warnFileToDeleteIsFolder:
        return "file-to-delete-is-a-folder";
    case warnFolderNotRemoved:
        return "folder-not-removed";
    case warnFileNotDeleted:
        return "file-not-deleted";
    }
    return "warning";
}

// A failure is first translated to the completion code a real run would end with, so the check and
// the run word it alike. The two false arguments say that nothing was cancelled and that no
// warnings are to be mentioned. If there is no message for the code, the result is empty and
// CheckText prints a blank line.
std::string FindingText(const std::string& target, const CheckFinding& finding) {
    const std::string path = PrintableName(FullPathOf(target, finding.strPath));
    if (finding.bFailure) {
        const auto message = RunDoneMessage(RunCodeOfFailure(finding.nCode), path, false, false);
        return message ? message->text : std::string();
    }
    PatchNotify notify;
    notify.nKind = notifyWarning;
    notify.nCode = finding.nCode;
    notify.pszName = path.c_str();
    return WarningText(notify);
}

size_t FailureCount(const CheckReport& report) {
    return static_cast<size_t>(std::count_if(report.findings.begin(), report.findings.end(),
                                             [](const CheckFinding& f) { return f.bFailure; }));
}

} // namespace

std::string ListText(const std::vector<ListedItem>& items) {
    const std::array<std::string, 4> titles = ListTitles();
    size_t kindWidth = DisplayWidth(titles[0]);
    // Measures the names of all item kinds, not just those in this diff, so the column has the
    // same width whatever is listed. This relies on the kinds being consecutive numbers from
    // kFirstItemKind to kLastItemKind.
    for (int kind = kFirstItemKind; kind <= kLastItemKind; ++kind)
        kindWidth = std::max(kindWidth, DisplayWidth(ItemKindText(kind)));
    // A size column is at least ten wide and grows only for a longer title. The sizes themselves
    // are not measured, so one with eleven digits pushes the rest of its row one place to the
    // right.
    const size_t oldWidth = std::max(kSizeColumn, DisplayWidth(titles[1]));
    const size_t newWidth = std::max(kSizeColumn, DisplayWidth(titles[2]));
    const std::string gap(kColumnGap, ' ');
    auto row = [&](std::string_view kind, std::string_view oldSize, std::string_view newSize,
                   std::string_view path) {
        return Padded(kind, kindWidth, false) + gap + Padded(oldSize, oldWidth, true) + gap +
               Padded(newSize, newWidth, true) + gap + std::string(path) + "\n";
    };
    std::string text = row(titles[0], titles[1], titles[2], titles[3]);
    for (const ListedItem& listed : items)
        text += row(ItemKindText(listed.item.nKind), SizeText(OldSizeOf(listed)),
                    SizeText(NewSizeOf(listed)), PrintableName(listed.item.strPath));
    const ItemCounts counts = CountItems(items);
    return text +
           FormatString(
               KelpaWStrings(), IDS_CONSOLE_LIST_SUMMARY,
               {static_cast<int>(items.size()), counts.nAdded, counts.nChanged, counts.nDeleted}) +
           "\n";
}

std::string ListJson(const DiffDescription& diff, const std::vector<ListedItem>& items) {
    std::vector<std::string> elements;
    elements.reserve(items.size());
    for (const ListedItem& listed : items)
        elements.push_back(ItemJson(listed));
    const ItemCounts counts = CountItems(items);
    return DescribedShape("diff-list", diff)
        .AddNumber("added", counts.nAdded)
        .AddNumber("changed", counts.nChanged)
        .AddNumber("deleted", counts.nDeleted)
        .AddJson("items", JsonArray(elements))
        .Text();
}

std::string CheckText(const std::string& target, const CheckReport& report) {
    const std::string shownTarget = PrintableName(target);
    std::string text;
    // The notice about a pending journal comes before the findings. It is no finding itself and
    // does not enter the failure count below.
    if (report.bInterruptedRun)
        text += FormatString(KelpaWStrings(), IDS_CONSOLE_JOURNAL_PENDING,
                             {PrintableName(FullPathOf(target, kJournalName))}) +
                "\n";
    for (const CheckFinding& finding : report.findings)
        text += FindingText(target, finding) + "\n";
    // Warnings may stand above either verdict; only the negative one gives a number, and that
    // counts failures alone.
    if (report.WouldApply())
        return text + FormatString(KelpaWStrings(), IDS_CONSOLE_WOULD_APPLY, {shownTarget}) + "\n";
    return text +
           FormatString(KelpaWStrings(), IDS_CONSOLE_WOULD_NOT_APPLY,
                        {shownTarget, static_cast<int>(FailureCount(report))}) +
           "\n";
}

std::string CheckJson(const DiffDescription& diff, const std::string& target,
                      const CheckReport& report) {
    std::vector<std::string> failures, warnings;
    for (const CheckFinding& finding : report.findings) {
        CJsonObject object;
        // Failures are given as completion codes, so the first entry of "failures" has the same
        // code as "status". Warnings have no completion code and keep their own number.
        object.AddNumber("code", finding.bFailure ? RunCodeOfFailure(finding.nCode) : finding.nCode)
            .AddText("reason", FindingReason(finding))
            .AddText("path", finding.strPath);
        (finding.bFailure ? failures : warnings).push_back(object.Text());
    }
    return DescribedShape("dry-run", diff)
        .AddText("target", target)
        .AddBool("applies", report.WouldApply())
        .AddNumber("status", CheckStatus(report))
        .AddBool("interruptedRun", report.bInterruptedRun)
        .AddJson("failures", JsonArray(failures))
        .AddJson("warnings", JsonArray(warnings))
        .Text();
}

// The first failure decides, as it would end a real run; warnings before it are skipped. With the
// findings warnFileToDeleteMissing, patchOldSize, patchCrcMismatch the result is the completion
// code for patchOldSize. Without a failure, and so also for an empty report, it is runPatched.
int CheckStatus(const CheckReport& report) {
    for (const CheckFinding& finding : report.findings) {
        if (finding.bFailure)
            return RunCodeOfFailure(finding.nCode);
    }
    return runPatched;
}
