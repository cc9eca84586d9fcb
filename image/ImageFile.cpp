#include "image/ImageFile.h"

#include "format/ImageFormat.h"
#include "platform/Path.h"

#include <algorithm>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace {

using ChildList = std::list<std::unique_ptr<DFSEntry>>;

void PutRecordStart(CBigEndianStream& stream, uint32_t kind, const std::string& name) {
    // A longer name would spill into the kind bits and corrupt the image.
    if (name.size() > ImageFormat::kMaxNameLength)
        throw CFileException(CFileException::invalidFile);
    stream.PutWord(kind + static_cast<uint32_t>(name.size()));
}

void PutName(CBigEndianStream& stream, const std::string& name) {
    stream.GetFile().Write(name.data(), name.size());
}

void WriteFileRecord(CBigEndianStream& stream, const DFSFile& file) {
    PutRecordStart(stream, ImageFormat::kFileRecord, file.m_strName);
    stream.PutDword(file.m_dwSize);
    stream.PutDword(file.m_dwCrc);
    PutName(stream, file.m_strName);
}

void WriteFolderRecord(CBigEndianStream& stream, const DFSDir& folder, const std::string& name) {
    PutRecordStart(stream, ImageFormat::kFolderRecord, name);
    PutName(stream, name);
    for (const auto& child : folder.m_children) {
        if (child->GetType() == DFSEntry::typeFolder)
            WriteImageFolder(stream, static_cast<const DFSDir&>(*child));
        else
            WriteFileRecord(stream, static_cast<const DFSFile&>(*child));
    }
    stream.PutWord(ImageFormat::kEndMarker);
}

std::string ToStoredPath(std::string path) {
    std::replace(path.begin(), path.end(), platform::kPathSeparator, ImageFormat::kPathSeparator);
    return path;
}

// The magic is compared byte by byte so that nothing past the first
// differing byte is read.
std::optional<ImageError> ReadHeader(CBigEndianStream& stream) {
    for (char expected : ImageFormat::kMagic) {
        if (stream.GetByte() != static_cast<uint8_t>(expected))
            return ImageError::unknownFormat;
    }
    if (stream.GetByte() != ImageFormat::kVersionMajor ||
        stream.GetByte() != ImageFormat::kVersionMinor)
        return ImageError::unsupportedVersion;
    stream.GetByte(); // every build of version 1.0 writes the same format
    return std::nullopt;
}

bool SortsBefore(const std::unique_ptr<DFSEntry>& a, const std::unique_ptr<DFSEntry>& b) {
    return a->IsBefore(*b);
}

// Puts `read` (children in the reverse order of the image) into `folder` in
// the order that inserting them one by one with InsertSorted gives: sorted,
// and among equal entries the one read last first. A stable sort of the
// reversed list and a merge that prefers it on ties do that in n log n,
// where repeated insertion would be quadratic in the size of a folder.
void AdoptChildren(DFSDir& folder, ChildList read) {
    read.sort(SortsBefore);
    read.merge(folder.m_children, SortsBefore);
    folder.m_children = std::move(read);
}

// Reads records after the header. Every length is checked against what the
// file still holds before anything is allocated for it, and the nesting is
// bounded, so a hostile image costs no more memory than its own size
// suggests and cannot exhaust the stack.
class CImageReader {
public:
    explicit CImageReader(CBigEndianStream& stream)
        : m_stream(stream), m_nLength(stream.GetFile().GetLength()) {}

    std::unique_ptr<DFSDir> ReadRoot() {
        uint32_t word = m_stream.GetWord();
        if ((word & ImageFormat::kKindMask) != ImageFormat::kFolderRecord)
            throw CFileException(CFileException::invalidFile);
        auto root = std::make_unique<DFSDir>(ReadName(word), 0, 0);
        ReadChildren(*root, 0);
        return root;
    }

    void ReadChildren(DFSDir& folder, int depth) {
        ChildList read;
        for (;;) {
            uint32_t word = m_stream.GetWord();
            switch (word & ImageFormat::kKindMask) {
            case ImageFormat::kFolderRecord:
                read.push_front(ReadFolder(word, depth + 1));
                break;
            case ImageFormat::kFileRecord:
                read.push_front(ReadFile(word));
                break;
            case ImageFormat::kEndMarker:
                AdoptChildren(folder, std::move(read));
                return;
            default:
                throw CFileException(CFileException::invalidFile);
            }
        }
    }

private:
    std::unique_ptr<DFSEntry> ReadFolder(uint32_t word, int depth) {
        if (depth > kMaxImageDepth)
            throw CFileException(CFileException::invalidFile);
        auto folder = std::make_unique<DFSDir>(ReadName(word), 0, 0);
        ReadChildren(*folder, depth);
        return folder;
    }

    std::unique_ptr<DFSEntry> ReadFile(uint32_t word) {
        uint32_t size = m_stream.GetDword();
        uint32_t crc = m_stream.GetDword();
        auto file = std::make_unique<DFSFile>(ReadName(word), 0, 0);
        file->m_dwSize = size;
        file->m_dwCrc = crc;
        return file;
    }

    std::string ReadName(uint32_t word) {
        size_t length = word & ImageFormat::kMaxNameLength;
        uint64_t position = m_stream.GetFile().GetPosition();
        if (position > m_nLength || length > m_nLength - position)
            throw CFileException(CFileException::endOfFile);
        std::string name(length, '\0');
        m_stream.GetBytes(name.data(), length);
        return name;
    }

    CBigEndianStream& m_stream;
    uint64_t m_nLength;
};

} // namespace

void WriteImage(CBigEndianStream& stream, const DFSDir& root) {
    stream.GetFile().Write(ImageFormat::kMagic, sizeof ImageFormat::kMagic);
    stream.PutByte(ImageFormat::kVersionMajor);
    stream.PutByte(ImageFormat::kVersionMinor);
    stream.PutByte(ImageFormat::kVersionBuild);
    WriteFolderRecord(stream, root, ToStoredPath(root.m_strName));
}

void WriteImageFolder(CBigEndianStream& stream, const DFSDir& folder) {
    WriteFolderRecord(stream, folder, folder.m_strName);
}

std::unique_ptr<DFSDir> ReadImage(CBigEndianStream& stream, IImageReadOutput& output) {
    std::optional<ImageError> error;
    try {
        error = ReadHeader(stream);
        if (!error)
            return CImageReader(stream).ReadRoot();
    } catch (const CFileException&) {
        // Missing bytes, a bad record or a file that cannot be read: the
        // image cannot be trusted, whatever the cause.
        error = ImageError::broken;
    }
    output.ReportImageError(*error);
    return nullptr;
}

void ReadImageFolder(CBigEndianStream& stream, DFSDir& folder) {
    CImageReader(stream).ReadChildren(folder, 0);
}
