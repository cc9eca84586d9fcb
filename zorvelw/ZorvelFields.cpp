/*
 * Works out the dialog's field values in layers: presets made from the current folder, then
 * whatever a parsed command line gives, then the Make SFX rules. No state is kept between calls;
 * the fields travel through as arguments and results. ApplyCommandLine must set m_bMakeSfx and the
 * registry path before it calls ApplyMakeSfx, which reads both to settle Registry Lookup and the
 * diff file's extension.
 */
#include "zorvelw/ZorvelFields.h"

#include "platform/Console.h"

#include <algorithm>

namespace {

char AsciiLower(char c) {
    // Folds A to Z only, so the result does not depend on the locale and the bytes of a UTF-8 name
    // pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// An empty text counts as not given, so the command line can replace a preset but cannot clear it.
void ReplaceIfGiven(std::string& field, const std::string& given) {
    if (!given.empty())
        field = given;
}

} // namespace

CZorvelFields DefaultZorvelFields(const std::string& currentFolder) {
    CZorvelFields fields;
    fields.m_strOldFolder = platform::MakeAbsolutePath("Old", currentFolder);
    fields.m_strNewFolder = platform::MakeAbsolutePath("New", currentFolder);
    fields.m_strDiffFile = platform::MakeAbsolutePath("default.exe", currentFolder);
    return fields;
}

std::string FixDiffExtension(std::string_view diffFile, bool makeSfx) {
    // The last dot may sit in a folder name, as in "v1.2/setup"; the text from there, ".2/setup",
    // then equals neither extension and the path is kept whole.
    const size_t dot = diffFile.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string_view extension = diffFile.substr(dot);
        if (EqualsNoCase(extension, ".exe") || EqualsNoCase(extension, ".zv"))
            diffFile = diffFile.substr(0, dot);
    }
    std::string result(diffFile);
    // For a plain diff "setup.EXE" becomes "setup.zv", while "app-1.1" keeps its ".1" and becomes
    // "app-1.1.zv". Running it again on its own result changes nothing, so it may be called
    // repeatedly.
    result += makeSfx ? ".exe" : ".zv";
    return result;
}

void ApplyMakeSfx(CZorvelFields& fields) {
    // With Make SFX on and no registry path, Registry Lookup stays as it was.
    if (!fields.m_bMakeSfx)
        fields.m_bRegistryLookup = false;
    else if (!fields.m_strRegistryPath.empty())
        fields.m_bRegistryLookup = true;
    fields.m_strDiffFile = FixDiffExtension(fields.m_strDiffFile, fields.m_bMakeSfx);
}

CZorvelFields ApplyCommandLine(const CZorvelCommandLine& cmdLine, CZorvelFields fields) {
    fields.m_bMakeSfx = !cmdLine.m_bPlain;
    ReplaceIfGiven(fields.m_strOldFolder, cmdLine.m_strOldFolder);
    ReplaceIfGiven(fields.m_strNewFolder, cmdLine.m_strNewFolder);
    ReplaceIfGiven(fields.m_strDiffFile, cmdLine.m_strDiffFile);
    ReplaceIfGiven(fields.m_strRegistryPath, cmdLine.m_strRegPath);
    ReplaceIfGiven(fields.m_strWindowTitle, cmdLine.m_strTitle);
    // Zero means that no size was given, so the value already in the fields stands.
    if (cmdLine.m_nCriticalSize != 0)
        fields.m_nCriticalSize = cmdLine.m_nCriticalSize;
    // Comes last because it needs the final diff file, registry path and Make SFX value; run
    // earlier, it would miss a path from the command line and leave the new diff file's extension
    // unadjusted.
    ApplyMakeSfx(fields);
    return fields;
}
