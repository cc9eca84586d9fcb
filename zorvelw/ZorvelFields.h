#pragma once
// The fields of the diff maker's dialog and the rules that tie them together,
// free of any toolkit so that the console and every dialog share them.

#include "zorvelw/ZorvelCommandLine.h"

#include <cstdint>
#include <string>
#include <string_view>

struct CZorvelFields {
    std::string m_strOldFolder;
    std::string m_strNewFolder;
    std::string m_strDiffFile;
    int32_t m_nCriticalSize = 0; // megabytes, 0 to 1024; 0: a third of the memory
    bool m_bMakeSfx = true;
    std::string m_strRegistryPath;
    bool m_bRegistryLookup = false;
    std::string m_strWindowTitle;
};

// The presets: "Old", "New" and "default.exe" in the current folder.
CZorvelFields DefaultZorvelFields(const std::string& currentFolder);

// The diff file path with the extension of the chosen kind of diff: a final
// ".exe" or ".zv" (in any case) is replaced, any other text is kept and gets
// the extension after it.
std::string FixDiffExtension(std::string_view diffFile, bool makeSfx);

// What switching Make SFX does: off clears Registry Lookup; on checks it when
// a registry path is set; the diff file gets the fitting extension.
void ApplyMakeSfx(CZorvelFields& fields);

// The dialog's fields after a parsed command line: given texts and a non-zero
// critical size replace the presets, Make SFX is on unless "--plain" was
// given, then the Make SFX rules apply once. Help and autorun are the
// caller's.
CZorvelFields ApplyCommandLine(const CZorvelCommandLine& cmdLine, CZorvelFields fields);
