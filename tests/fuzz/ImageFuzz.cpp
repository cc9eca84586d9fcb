// Arbitrary bytes as a checksum image. The reader must refuse them with one
// of its messages or give a tree. A tree it gives must write back into an
// image that reads again: entries with equal names change places on every
// reading (an equal entry goes in front of the one read before it), so two
// round trips give the first tree back, byte for byte and in comparison.

#include "common/BlockMemFile.h"
#include "image/CompareImage.h"
#include "image/ImageFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class CErrorCount : public IImageReadOutput {
public:
    void ReportImageError(ImageError error) override {
        if (error != ImageError::unknownFormat && error != ImageError::unsupportedVersion &&
            error != ImageError::broken)
            std::abort();
        ++count;
    }
    int count = 0;
};

// Any report of a comparison between equal trees is a fault.
class CSilentOutput : public IImageCompareOutput {
public:
    void ReportDeleted(const DFSEntry&, const std::string&) override { std::abort(); }
    void ReportAdded(const DFSEntry&, const std::string&) override { std::abort(); }
    void ReportChanged(const DFSFile&, const DFSFile&, const std::string&) override {
        std::abort();
    }
};

std::unique_ptr<DFSDir> Read(CBlockMemFile& file, CErrorCount& errors) {
    file.SeekToBegin();
    CBigEndianStream stream(file);
    return ReadImage(stream, errors);
}

void Write(const DFSDir& tree, CBlockMemFile& file) {
    CBigEndianStream stream(file);
    WriteImage(stream, tree);
}

std::string Contents(CBlockMemFile& file) {
    std::string bytes(file.GetLength(), '\0');
    file.SeekToBegin();
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
    return bytes;
}

// Writes `tree` and reads it back; the reader must accept what was written.
std::unique_ptr<DFSDir> RoundTrip(const DFSDir& tree, CBlockMemFile& file) {
    Write(tree, file);
    CErrorCount errors;
    std::unique_ptr<DFSDir> again = Read(file, errors);
    if (again == nullptr)
        std::abort();
    return again;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CBlockMemFile input;
    input.Write(data, size);
    CErrorCount errors;
    const std::unique_ptr<DFSDir> tree = Read(input, errors);
    if ((tree == nullptr) != (errors.count == 1))
        std::abort();
    if (tree == nullptr)
        return 0;

    CBlockMemFile first;
    CBlockMemFile second;
    CBlockMemFile third;
    const std::unique_ptr<DFSDir> reversed = RoundTrip(*tree, first);
    const std::unique_ptr<DFSDir> restored = RoundTrip(*reversed, second);
    Write(*restored, third);
    if (Contents(first) != Contents(third))
        std::abort();
    CSilentOutput output;
    if (CompareFolders(*tree, *restored, output) != 0)
        std::abort();
    return 0;
}
