#include "tovinw/ImageCommands.h"

#include "common/BigEndianStream.h"
#include "common/BufferedFile.h"
#include "common/ReplacingFile.h"
#include "image/CompareImage.h"
#include "image/ImageFile.h"
#include "platform/Containment.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "shell/PrintableName.h"
#include "shell/SystemReason.h"
#include "tovinw/TovinStrings.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr uint32_t kImageBufferSize = 1024;

std::string Text(unsigned id, std::initializer_list<CMessageArg> args = {}) {
    return FormatString(TovinStrings(), id, args);
}

void ReportFailure(IImageCommandSink& sink, unsigned id) {
    sink.ShowFailure(Text(id));
}

// A failure the system explains: the message, then the path and the
// system's reason on a line of their own (when there is one).
void ReportFailure(IImageCommandSink& sink, unsigned id, const std::string& reason) {
    sink.ShowFailure(reason.empty() ? Text(id) : Text(id) + "\n" + reason);
}

bool ReportScanProgress(const char* path, int type, void* user) {
    auto& sink = *static_cast<IImageCommandSink*>(user);
    sink.ShowScanProgress(path, type);
    return !sink.StopRequested();
}

// The scan leaves out what is no file, folder or link, and says so; an
// unreadable file keeps its all-ones CRC-32 and an unreadable folder reads as
// empty, so that Verify lists them as changed.
bool ReportScanIssue(const char* path, ScanIssue issue, platform::OsError, void* user) {
    auto& sink = *static_cast<IImageCommandSink*>(user);
    if (issue == ScanIssue::specialEntry)
        sink.ShowNotice(Text(IDS_SPECIAL_SKIPPED, {PrintableName(path)}));
    return true;
}

// How a command ends whose folder scan yielded no tree.
ImageOutcome ScanFailure(const IImageCommandSink& sink) {
    return sink.StopRequested() ? ImageOutcome::stopped : ImageOutcome::failed;
}

// An image kept inside the folder it describes is no part of it: else every
// Verify would list the image itself as changed.
void LeaveOutImageFile(DFSDir& tree, const std::string& folder, const std::string& imageFile) {
    const std::optional<std::vector<std::string>> names = platform::NamesBelow(imageFile, folder);
    if (!names)
        return;
    DFSDir* parent = &tree;
    for (size_t level = 0; parent != nullptr && level + 1 < names->size(); ++level) {
        const auto child = std::find_if(parent->m_children.begin(), parent->m_children.end(),
                                        [&](const auto& entry) {
                                            return entry->GetType() == DFSEntry::typeFolder &&
                                                   entry->m_strName == (*names)[level];
                                        });
        parent = child == parent->m_children.end() ? nullptr : static_cast<DFSDir*>(child->get());
    }
    if (parent != nullptr)
        parent->m_children.remove_if([&](const auto& entry) {
            return entry->GetType() == DFSEntry::typeFile && entry->m_strName == names->back();
        });
}

// The folder as a tree (without the image file), or nothing: after a stop,
// or after telling the user that it cannot be scanned (missing, a file, a
// path ending with a separator).
std::unique_ptr<DFSDir> ScanFolder(const std::string& folder, const std::string& imageFile,
                                   IImageCommandSink& sink) {
    std::unique_ptr<DFSEntry> root = ScanTree(folder, ReportScanProgress, &sink, ReportScanIssue);
    if (sink.StopRequested())
        return nullptr;
    if (root == nullptr || root->GetType() != DFSEntry::typeFolder) {
        ReportFailure(sink, IDS_FOLDER_NOT_ACCESSIBLE, UnreachableReason(folder));
        return nullptr;
    }
    std::unique_ptr<DFSDir> tree(static_cast<DFSDir*>(root.release()));
    LeaveOutImageFile(*tree, folder, imageFile);
    return tree;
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
    const std::unique_ptr<DFSDir> tree = ScanFolder(folder, imageFile, sink);
    if (tree == nullptr)
        return ScanFailure(sink);
    sink.AppendOutput(Text(IDS_STORING_IMAGE));
    // A previous image stays whole until the new one is complete on disk.
    std::unique_ptr<CReplacingFile> file;
    try {
        file = std::make_unique<CReplacingFile>(imageFile, kImageBufferSize);
    } catch (const CFileException& error) {
        ReportFailure(sink, IDS_CANT_CREATE_IMAGE, FailureReason(error));
        return ImageOutcome::failed;
    }
    try {
        CBigEndianStream stream(file->File());
        WriteImage(stream, *tree);
        file->Commit();
    } catch (const CFileException& error) {
        file->Discard();
        ReportFailure(sink, IDS_WRITE_ERROR, FailureReason(error, *file));
        return ImageOutcome::failed;
    } catch (...) {
        file->Discard();
        throw;
    }
    sink.AppendOutput(Text(IDS_ALL_RIGHT));
    return ImageOutcome::success;
}

unsigned MessageOf(ImageError error) {
    switch (error) {
    case ImageError::unknownFormat:
        return IDS_UNKNOWN_FORMAT;
    case ImageError::unsupportedVersion:
        return IDS_UNSUPPORTED_VERSION;
    case ImageError::broken:
        return IDS_BROKEN_IMAGE;
    }
    return IDS_BROKEN_IMAGE;
}

// The reader's refusals go to the output box and a message box.
class CImageErrorReport : public IImageReadOutput {
public:
    explicit CImageErrorReport(IImageCommandSink& sink) : m_sink(sink) {}
    void ReportImageError(ImageError error) override { ReportFailure(m_sink, MessageOf(error)); }

private:
    IImageCommandSink& m_sink;
};

// "%d change(s) found." is filled in printf style, not as a message insert.
std::string ChangeCountText(int count) {
    std::string text = Text(IDS_CHANGES_FOUND);
    const size_t insert = text.find("%d");
    if (insert != std::string::npos)
        text.replace(insert, 2, std::to_string(count));
    return text;
}

ImageOutcome CheckImage(const std::string& folder, const std::string& imageFile,
                        CBufferedFile& file, IImageCommandSink& sink) {
    sink.AppendOutput(Text(IDS_COMPARING));
    CBigEndianStream stream(file);
    CImageErrorReport report(sink);
    const std::unique_ptr<DFSDir> image = ReadImage(stream, report);
    if (image == nullptr)
        return ImageOutcome::failed;
    const std::unique_ptr<DFSDir> tree = ScanFolder(folder, imageFile, sink);
    if (tree == nullptr)
        return ScanFailure(sink);
    OrderEqualNames(*image);
    OrderEqualNames(*tree);
    const int changes = ListDifferences(*image, *tree, sink);
    if (changes == 0) {
        sink.AppendOutput(Text(IDS_NO_CHANGES));
        return ImageOutcome::success;
    }
    sink.AppendOutput(ChangeCountText(changes));
    return ImageOutcome::changesFound;
}

// Each difference to the sink, which shows it as lines of the output box.
class CDifferenceReport : public IImageCompareOutput {
public:
    explicit CDifferenceReport(IImageCommandSink& sink) : m_sink(sink) {}

    void ReportDeleted(const DFSEntry& entry, const std::string& path) override {
        Report(ImageDifference::Change::deleted, entry, path);
    }
    void ReportAdded(const DFSEntry& entry, const std::string& path) override {
        Report(ImageDifference::Change::added, entry, path);
    }
    void ReportChanged(const DFSFile& image, const DFSFile& file,
                       const std::string& path) override {
        m_sink.ReportDifference({ImageDifference::Change::changed, false, path, image.m_dwSize,
                                 file.m_dwSize, image.m_dwCrc, file.m_dwCrc});
    }

private:
    void Report(ImageDifference::Change change, const DFSEntry& entry, const std::string& path) {
        ImageDifference difference;
        difference.change = change;
        difference.bFolder = entry.GetType() == DFSEntry::typeFolder;
        difference.path = path;
        m_sink.ReportDifference(difference);
    }

    IImageCommandSink& m_sink;
};

} // namespace

// The output box may end up in a terminal or a log, so the names are shown
// printable.
std::vector<std::string> DifferenceLines(const ImageDifference& difference) {
    using Change = ImageDifference::Change;
    if (difference.change != Change::changed) {
        const std::string_view kind =
            TovinStrings().Load(difference.bFolder ? IDS_KIND_FOLDER : IDS_KIND_FILE);
        return {Text(difference.change == Change::added ? IDS_ADDED : IDS_DELETED,
                     {kind, PrintableName(difference.path)})};
    }
    // The size decides first, so a file of another size never shows a CRC line.
    return {Text(IDS_FILE_CHANGED, {PrintableName(difference.path)}),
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
    } catch (const CFileException& error) {
        ReportFailure(sink, IDS_CANT_OPEN_IMAGE, FailureReason(error));
        return ImageOutcome::failed;
    }
    sink.EnableControls(false);
    const ImageOutcome outcome = CheckImage(folder, imageFile, *file, sink);
    file.reset();
    sink.EnableControls(true);
    return outcome;
}

int ListDifferences(const DFSDir& image, const DFSDir& folder, IImageCommandSink& sink) {
    CDifferenceReport report(sink);
    return CompareFolders(image, folder, report);
}
