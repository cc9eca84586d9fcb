/*
 * Builds diff files byte by byte and checks what ReadDiffHeader reports for good, damaged and cut
 * ones. Frame lays out the bytes and knows where the body length must be, Read puts them into a
 * memory file and calls the reader, and the tests compare the two. Damage is made either by
 * changing finished bytes, which leaves the checksum wrong, or by building the frame with the
 * fault, which keeps it right. One test goes the other way and reads back what WriteDiffHeader
 * wrote. Positions count from the start of the file, prefix included.
 */
#include "format/DiffHeader.h"

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "common/File.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

using DiffFormat::HeaderProblem;

// Highest byte first, as the format stores its numbers: 300 becomes 00 00 01 2C.
std::string Dword(uint32_t value) {
    std::string bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// One tag byte, the length in two bytes with the high one first, then the text. Option(2, "Title")
// is 02 00 05 and five letters, 8 bytes in all. The length field limits the text to 65535 bytes.
std::string Option(char tag, const std::string& text) {
    return std::string(1, tag) + static_cast<char>(text.size() >> 8) +
           static_cast<char>(text.size() & 0xFF) + text;
}

// Diff data behind `prefix`, laid out by hand: header, options, a made-up
// compressed body and the checksum over everything in front of it.
struct Frame {
    std::string prefix;
    // Must include the end byte 0, which stands alone when there are no options.
    std::string options = std::string(1, '\0');
    std::string body = "body";

    size_t Start() const { return prefix.size(); }
    // The mark takes 8 bytes, the three bytes behind it 3 and the trailer position 4, which makes
    // 15. With the single end byte the body length is at 16 behind the prefix.
    size_t BodyLengthPos() const { return Start() + 15 + options.size(); }
    // `trailer` replaces only the stored position. The layout stays the same and the checksum
    // covers the false value, so the position is the one thing wrong.
    std::string Bytes(std::optional<uint32_t> trailer = std::nullopt) const {
        // The explicit length 3 is needed because the zero byte would otherwise end the literal
        // early.
        std::string data = prefix + "ACP:DIFF" + std::string("\x04\x02\x00", 3);
        // The position of the checksum, counted from the start of the file. For a default frame it
        // is 11 + 4 + 1 + 4 + 4 = 24, and the file has 28 bytes.
        const size_t end = data.size() + 4 + options.size() + 4 + body.size();
        data += Dword(trailer.value_or(static_cast<uint32_t>(end))) + options +
                Dword(static_cast<uint32_t>(body.size())) + body;
        return data + Dword(Crc32Of(data.data(), data.size()));
    }
};

// Cuts the file at `trailer` and puts a matching checksum there, so a moved trailer is not
// reported as a checksum error.
std::string WithChecksum(std::string file, size_t trailer) {
    file.resize(trailer);
    return file + Dword(Crc32Of(file.data(), file.size()));
}

DiffFormat::DiffHeader Read(const std::string& bytes, size_t start) {
    CBlockMemFile file(256);
    file.Write(bytes.data(), bytes.size());
    return DiffFormat::ReadDiffHeader(file, start);
}

TEST(DiffHeader, AcceptsPlainAndAppendedData) {
    for (const std::string& prefix : {std::string(), std::string(37, '\x90')}) {
        Frame frame{prefix};
        frame.options = Option(2, "Title") + Option(1, "HKCU\\Soft\\Dir") + '\0';
        const DiffFormat::DiffHeader header = Read(frame.Bytes(), frame.Start());
        EXPECT_EQ(header.problem, HeaderProblem::none) << "prefix of " << prefix.size();
        EXPECT_EQ(header.title, "Title");
        EXPECT_EQ(header.registryPath, "HKCU\\Soft\\Dir");
        EXPECT_EQ(header.bodyLengthPos, frame.BodyLengthPos());
    }
}

TEST(DiffHeader, WithoutOptionsTheBodyLengthFollowsTheEndByte) {
    const Frame frame;
    const DiffFormat::DiffHeader header = Read(frame.Bytes(), 0);
    EXPECT_EQ(header.problem, HeaderProblem::none);
    EXPECT_TRUE(header.title.empty());
    EXPECT_FALSE(header.registryPath);
    EXPECT_EQ(header.bodyLengthPos, 16u);
}

// The options' end byte must lie in front of the trailer, so a trailer
// right behind its own field is refused, the position one further is not.
TEST(DiffHeader, TheTrailerLiesBehindTheOptionsEndByte) {
    for (const size_t start : {size_t{0}, size_t{100}}) {
        const Frame frame{std::string(start, 'x')};
        const std::string file = frame.Bytes();
        const auto trailer = static_cast<uint32_t>(start + 15);
        std::string atField = file;
        // The trailer position is stored 11 bytes behind the start of the data, after the mark and
        // the three bytes that follow it.
        atField.replace(start + 11, 4, Dword(trailer));
        EXPECT_EQ(Read(WithChecksum(atField, trailer), start).problem,
                  HeaderProblem::trailerInsideHeader)
            << "start " << start;
        std::string oneFurther = file;
        oneFurther.replace(start + 11, 4, Dword(trailer + 1));
        const DiffFormat::DiffHeader header = Read(WithChecksum(oneFurther, trailer + 1), start);
        EXPECT_EQ(header.problem, HeaderProblem::none) << "start " << start;
        // The body length position now equals the trailer, so the header reader accepts data that
        // has no room for a body.
        EXPECT_EQ(header.bodyLengthPos, start + 16);
    }
}

struct ProblemCase {
    const char* name;
    std::function<std::string(const Frame&)> make;
    HeaderProblem problem;
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const ProblemCase& c, std::ostream* os) {
    *os << c.name;
}

class DiffHeaderProblem : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(DiffHeaderProblem, IsNamed) {
    // The prefix has 7 characters, which is the 7 in the positions of the cases below.
    const Frame frame{"program"};
    EXPECT_EQ(Read(GetParam().make(frame), frame.Start()).problem, GetParam().problem);
}

std::string Changed(std::string file, size_t pos, char value) {
    file[pos] = value;
    return file;
}

// Magic and Minor leave the checksum wrong as well but expect their own problem, so the reader has
// to check those fields before the checksum.
INSTANTIATE_TEST_SUITE_P(
    Damage, DiffHeaderProblem,
    ::testing::Values(
        ProblemCase{"Magic", [](const Frame& f) { return Changed(f.Bytes(), 7 + 4, 'd'); },
                    HeaderProblem::notDiffFile},
        ProblemCase{"Minor", [](const Frame& f) { return Changed(f.Bytes(), 7 + 9, 3); },
                    HeaderProblem::badVersion},
        ProblemCase{"TrailerBeforeTheData", [](const Frame& f) { return f.Bytes(3); },
                    HeaderProblem::trailerInsideHeader},
        ProblemCase{"CutByOneByte",
                    [](const Frame& f) {
                        const std::string file = f.Bytes();
                        // The stored trailer still points at the old place, where only three of
                        // the four checksum bytes are left.
                        return file.substr(0, file.size() - 1);
                    },
                    HeaderProblem::trailerBeyondEnd},
        ProblemCase{"ChangedPrefix", [](const Frame& f) { return Changed(f.Bytes(), 0, 'P'); },
                    HeaderProblem::checksumMismatch},
        ProblemCase{"UnknownTag",
                    [](const Frame& f) {
                        Frame odd = f;
                        // Set before Bytes() runs, so the checksum is right and the options are
                        // the only fault.
                        odd.options = Option(3, "x") + '\0';
                        return odd.Bytes();
                    },
                    HeaderProblem::badOptions},
        ProblemCase{"RegistryBeforeTitle",
                    [](const Frame& f) {
                        Frame odd = f;
                        // Both options are valid by themselves; only their order is wrong, as the
                        // title has to come first.
                        odd.options = Option(1, "HKCU\\v") + Option(2, "t") + '\0';
                        return odd.Bytes();
                    },
                    HeaderProblem::badOptions}));

TEST(DiffHeader, BadOptionsKeepTheTitleRead) {
    Frame frame;
    // A byte 7 stands where the next tag or the end byte belongs. What was read before it must
    // survive in the result.
    frame.options = Option(2, "Kept") + '\x07';
    const DiffFormat::DiffHeader header = Read(frame.Bytes(), 0);
    EXPECT_EQ(header.problem, HeaderProblem::badOptions);
    EXPECT_EQ(header.title, "Kept");
}

TEST(DiffHeader, WhatTheWriterWritesReadsBack) {
    const std::string prefix(50, 'm');
    for (const DiffFormat::DiffOptions& options :
         {DiffFormat::DiffOptions{}, DiffFormat::DiffOptions{"Title", ""},
          DiffFormat::DiffOptions{"", "HKLM\\Key\\"}, DiffFormat::DiffOptions{"T", "HKCU\\v"}}) {
        CBlockMemFile file(256);
        file.Write(prefix.data(), prefix.size());
        CBigEndianStream stream(file);
        // An option adds 3 bytes and its text, an empty one nothing. For "T" and the 6 characters
        // of HKCU\v this is 50 + 16 + 4 + 9 = 79, which puts the trailer at 86.
        const uint64_t headerEnd =
            prefix.size() + 16 + (options.title.empty() ? 0 : 3 + options.title.size()) +
            (options.registryPath.empty() ? 0 : 3 + options.registryPath.size());
        const auto trailer = static_cast<uint32_t>(headerEnd + 4 + 3);
        DiffFormat::WriteDiffHeader(stream, trailer, options);
        ASSERT_EQ(file.GetPosition(), headerEnd);
        stream.PutDword(3);
        file.Write("abc", 3);
        // The checksum is taken from the current position on, so the file has to be rewound first
        // and then moved to the trailer before the result is written.
        file.SeekToBegin();
        const uint32_t crc = StreamCrc32(file, trailer);
        file.Seek(trailer, CFile::begin);
        stream.PutDword(crc);

        const DiffFormat::DiffHeader header = DiffFormat::ReadDiffHeader(file, prefix.size());
        EXPECT_EQ(header.problem, HeaderProblem::none);
        EXPECT_EQ(header.title, options.title);
        EXPECT_EQ(header.registryPath.value_or(""), options.registryPath);
        EXPECT_EQ(header.registryPath.has_value(), !options.registryPath.empty());
        EXPECT_EQ(header.bodyLengthPos, headerEnd);
    }
}

TEST(DiffHeader, DataEndingInsideTheHeaderThrows) {
    // Twelve bytes end after the first of the four trailer bytes. Running out of data here is an
    // exception, not a HeaderProblem.
    const std::string file = Frame().Bytes().substr(0, 12);
    EXPECT_THROW(Read(file, 0), CFileException);
}

} // namespace
