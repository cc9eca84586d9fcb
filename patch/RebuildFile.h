#pragma once
// Rebuilds the content of an added or changed file from the data block that
// follows its item: literal bytes, copies from the old version and repeats of
// the output written so far, checked against the CRC-32 the item announces.

#include "common/ReusedBuffer.h"
#include "patch/TargetFiles.h"

#include <cstdint>
#include <string>

class CBigEndianStream;

// The memory rebuilding takes, lent to one file after the other: a run keeps
// it from its first file to its last.
struct RebuildBuffers {
    CReusedBuffer history;   // the latest output of the file being rebuilt
    CReusedBuffer oldBlocks; // the cache of an old version read in blocks
    CReusedBuffer commands;  // the data block's bytes, read in pieces
};

// Reads the data block at the stream's position and writes the new file
// strOutput (relative to folder; it must not exist yet). pstrOld names the
// old version (relative to folder), or is null for an added file. On
// success the stream stands after the block and the file is complete and
// closed; on failure the output has been removed and the exception
// (CMkPatchException with a full path, CFileException) is thrown on. The new
// version of a changed file is created for its owner alone: the caller gives
// it its permissions. `checkStop` is asked between pieces of output; what it
// throws ends the rebuild like any failure.
void RebuildFile(CBigEndianStream& stream, platform::SafeFolder& folder,
                 const std::string& strOutput, uint32_t dwExpectedCrc, const std::string* pstrOld,
                 RebuildBuffers& buffers, const StopCheck& checkStop = {});

// The same into a file already open and empty (its position 0), such as a
// file without a name yet, which the caller keeps: it is neither closed
// nor, after a failure, thrown away here.
void RebuildFileInto(CBigEndianStream& stream, const platform::SafeFolder& folder,
                     CDiskFile& output, uint32_t dwExpectedCrc, const std::string* pstrOld,
                     RebuildBuffers& buffers, const StopCheck& checkStop = {});

// The same for a symbolic link: rebuilds the link's text (from the text of
// the link pstrOld) and creates the link strOutput holding it. Nothing is
// followed; a text that no link could hold makes the diff damaged.
void RebuildLink(CBigEndianStream& stream, platform::SafeFolder& folder,
                 const std::string& strOutput, uint32_t dwExpectedCrc, const std::string* pstrOld,
                 RebuildBuffers& buffers);

// Runs the data block at the stream's position with every check of
// RebuildFile (bLink: RebuildLink), and throws as they do, but writes
// nothing into the folder: the content goes to `scratch`, an empty file
// that is read back for repeats of what it already holds.
void CheckDataBlock(CBigEndianStream& stream, const platform::SafeFolder& folder, bool bLink,
                    uint32_t dwExpectedCrc, const std::string* pstrOld, CFile& scratch,
                    RebuildBuffers& buffers, const StopCheck& checkStop);
