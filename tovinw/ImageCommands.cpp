#include "tovinw/ImageCommands.h"

#include "common/BigEndianStream.h"
#include "common/BufferedFile.h"
#include "image/ImageFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "tovinw/TovinStrings.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

namespace {

constexpr uint32_t kImageBufferSize = 1024;

std::string Text(unsigned id, std::initializer_list<CMessageArg> args = {}) {
    return FormatString(TovinStrings(), id, args);
}

void ReportFailure(IImageCommandSink& sink, unsigned id) {
    sink.ShowFailure(Text(id));
}

bool ReportScanProgress(const char* path, int type, void* user) {
    static_cast<IImageCommandSink*>(user)->ShowScanProgress(path, type);
    return true;
}

// The folder as a tree, or nothing after telling the user that it cannot be
// scanned (missing, a file, a path ending with a separator).
std::unique_ptr<DFSDir> ScanFolder(const std::string& folder, IImageCommandSink& sink) {
    std::unique_ptr<DFSEntry> root = ScanTree(folder, ReportScanProgress, &sink);
    if (root == nullptr || root->GetType() != DFSEntry::typeFolder) {
        ReportFailure(sink, IDS_FOLDER_NOT_ACCESSIBLE);
        return nullptr;
    }
    return std::unique_ptr<DFSDir>(static_cast<DFSDir*>(root.release()));
}

std::optional<platform::EntryKind> KindOf(const std::string& path) {
    platform::FileInfo info;
    if (platform::QueryFileInfo(path, info, platform::LinkPolicy::followToFolder) != 0)
        return std::nullopt;
    return info.kind;
}

ImageOutcome StoreImage(const std::string& folder, const std::string& imageFile,
                        IImageCommandSink& sink) {
    sink.AppendOutput(Text(IDS_CREATING_IMAGE));
    const std::unique_ptr<DFSDir> tree = ScanFolder(folder, sink);
    if (tree == nullptr)
        return ImageOutcome::failed;
    sink.AppendOutput(Text(IDS_STORING_IMAGE));
    std::unique_ptr<CBufferedFile> file;
    try {
        file =
            std::make_unique<CBufferedFile>(imageFile, CBufferedFile::modeWrite, kImageBufferSize);
    } catch (const CFileException&) {
        ReportFailure(sink, IDS_CANT_CREATE_IMAGE);
        return ImageOutcome::failed;
    }
    try {
        CBigEndianStream stream(*file);
        WriteImage(stream, *tree);
        file->Close();
    } catch (const CFileException&) {
        ReportFailure(sink, IDS_WRITE_ERROR);
        return ImageOutcome::failed;
    }
    sink.AppendOutput(Text(IDS_ALL_RIGHT));
    return ImageOutcome::success;
}

// The reader's refusals go to the output box and a message box.
class CImageErrorReport : public IImageReadOutput {
public:
    explicit CImageErrorReport(IImageCommandSink& sink) : m_sink(sink) {}
    void ReportImageError(ImageError error) override {
        ReportFailure(m_sink, static_cast<unsigned>(error));
    }

private:
    IImageCommandSink& m_sink;
};

// Names that differ only in case can stand side by side in a folder on this
// system. The tree order leaves such a pair in the order of insertion, which
// the reader and the scanner give in opposite ways, so the merge would pair
// each entry with the other one. Ordering the pair by its bytes in both
// trees lets each entry meet its namesake; no other order changes.
void OrderEqualNames(DFSDir& folder) {
    folder.m_children.sort([](const auto& a, const auto& b) {
        if (a->IsBefore(*b) || b->IsBefore(*a))
            return a->IsBefore(*b);
        return a->m_strName < b->m_strName;
    });
    for (const auto& child : folder.m_children) {
        if (child->GetType() == DFSEntry::typeFolder)
            OrderEqualNames(static_cast<DFSDir&>(*child));
    }
}

// "%d change(s) found." is filled in printf style, not as a message insert.
std::string ChangeCountText(int count) {
    std::string text = Text(IDS_CHANGES_FOUND);
    const size_t insert = text.find("%d");
    if (insert != std::string::npos)
        text.replace(insert, 2, std::to_string(count));
    return text;
}

ImageOutcome CheckImage(const std::string& folder, CBufferedFile& file, IImageCommandSink& sink) {
    sink.AppendOutput(Text(IDS_COMPARING));
    CBigEndianStream stream(file);
    CImageErrorReport report(sink);
    const std::unique_ptr<DFSDir> image = ReadImage(stream, report);
    if (image == nullptr)
        return ImageOutcome::failed;
    const std::unique_ptr<DFSDir> tree = ScanFolder(folder, sink);
    if (tree == nullptr)
        return ImageOutcome::failed;
    OrderEqualNames(*image);
    OrderEqualNames(*tree);
    // The roots' names are not compared: an image may be checked against
    // any folder.
    const int changes = CompareFolders(*image, *tree, sink);
    if (changes == 0) {
        sink.AppendOutput(Text(IDS_NO_CHANGES));
        return ImageOutcome::success;
    }
    sink.AppendOutput(ChangeCountText(changes));
    return ImageOutcome::changesFound;
}

void ReportEntry(IImageCommandSink& sink, ImageDifference::Change change, const DFSEntry& entry,
                 const std::string& prefix) {
    ImageDifference difference;
    difference.change = change;
    difference.bFolder = entry.GetType() == DFSEntry::typeFolder;
    difference.path = prefix + entry.m_strName;
    sink.ReportDifference(difference);
}

// Reports a matching pair of files that differ.
int CompareFiles(const DFSFile& image, const DFSFile& file, IImageCommandSink& sink,
                 const std::string& prefix) {
    if (image.m_dwSize == file.m_dwSize && image.m_dwCrc == file.m_dwCrc)
        return 0;
    sink.ReportDifference({ImageDifference::Change::changed, false, prefix + image.m_strName,
                           image.m_dwSize, file.m_dwSize, image.m_dwCrc, file.m_dwCrc});
    return 1;
}

} // namespace

std::vector<std::string> DifferenceLines(const ImageDifference& difference) {
    using Change = ImageDifference::Change;
    if (difference.change != Change::changed) {
        const std::string_view kind =
            TovinStrings().Load(difference.bFolder ? IDS_KIND_FOLDER : IDS_KIND_FILE);
        return {Text(difference.change == Change::added ? IDS_ADDED : IDS_DELETED,
                     {kind, difference.path})};
    }
    // The size decides first, so a file of another size never shows a CRC line.
    return {Text(IDS_FILE_CHANGED, {difference.path}),
            difference.oldSize != difference.newSize
                ? Text(IDS_SIZE_CHANGED, {difference.oldSize, difference.newSize})
                : Text(IDS_CRC_CHANGED, {difference.oldCrc, difference.newCrc})};
}

ImageOutcome OnCreateImage(const std::string& folder, const std::string& imageFile,
                           IImageCommandSink& sink) {
    sink.ClearOutput();
    const std::optional<platform::EntryKind> kind = KindOf(imageFile);
    if (kind == platform::EntryKind::folder) {
        sink.ShowMessage(Text(IDS_CANT_CREATE_IMAGE));
        return ImageOutcome::failed;
    }
    if (kind == platform::EntryKind::file && !sink.AskYesNo(Text(IDS_OVERWRITE_IMAGE)))
        return ImageOutcome::failed;
    sink.EnableControls(false);
    const ImageOutcome outcome = StoreImage(folder, imageFile, sink);
    sink.EnableControls(true);
    return outcome;
}

ImageOutcome OnVerifyImage(const std::string& folder, const std::string& imageFile,
                           IImageCommandSink& sink) {
    sink.ClearOutput();
    std::unique_ptr<CBufferedFile> file;
    try {
        // Read-only; the image stays open until the comparison has ended.
        file =
            std::make_unique<CBufferedFile>(imageFile, CBufferedFile::modeRead, kImageBufferSize);
    } catch (const CFileException&) {
        ReportFailure(sink, IDS_CANT_OPEN_IMAGE);
        return ImageOutcome::failed;
    }
    sink.EnableControls(false);
    const ImageOutcome outcome = CheckImage(folder, *file, sink);
    file.reset();
    sink.EnableControls(true);
    return outcome;
}

int CompareFolders(const DFSDir& image, const DFSDir& folder, IImageCommandSink& sink,
                   const std::string& prefix) {
    int changes = 0;
    auto i = image.m_children.begin();
    auto f = folder.m_children.begin();
    while (i != image.m_children.end()) {
        const DFSEntry& old = **i;
        if (f == folder.m_children.end() || old.IsBefore(**f)) {
            ReportEntry(sink, ImageDifference::Change::deleted, old, prefix);
            ++changes;
            ++i;
            continue;
        }
        const DFSEntry& now = **f;
        if (old.IsAfter(now)) {
            ReportEntry(sink, ImageDifference::Change::added, now, prefix);
            ++changes;
            ++f;
            continue;
        }
        // The same kind and the same name without regard to case; the
        // image's spelling names the entry.
        if (old.GetType() == DFSEntry::typeFolder)
            changes +=
                CompareFolders(static_cast<const DFSDir&>(old), static_cast<const DFSDir&>(now),
                               sink, prefix + old.m_strName + platform::kPathSeparator);
        else
            changes += CompareFiles(static_cast<const DFSFile&>(old),
                                    static_cast<const DFSFile&>(now), sink, prefix);
        ++i;
        ++f;
    }
    for (; f != folder.m_children.end(); ++f) {
        ReportEntry(sink, ImageDifference::Change::added, **f, prefix);
        ++changes;
    }
    return changes;
}
