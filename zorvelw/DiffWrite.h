#pragma once
// Writing the diff file once both folders are scanned and compared: the SFX
// module, header, options, compressed body, trailer offset and checksum.

class CFile;
class DFSDir;
struct DiffRun;

// Writes into `diffFile` from its start and flushes it. The SFX module, when
// given, goes in front unchanged. Cancellation leaves as CUserException,
// every other failure as its own exception; the trailer is then never
// written, so the incomplete file fails every reader's checksum test.
void WriteDiff(DiffRun& run, CFile& diffFile, CFile* sfxModule, DFSDir& deleted, DFSDir& added,
               DFSDir& changed);
