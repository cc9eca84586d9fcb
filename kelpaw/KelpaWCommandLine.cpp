#include "kelpaw/KelpaWCommandLine.h"

#include "kelpaw/KelpaWStrings.h"

CKelpaWCommandLine::CKelpaWCommandLine()
    : CCommandLineParser(KelpaWStrings(),
                         {IDS_CONSOLE_UNKNOWN_SWITCH, IDS_CONSOLE_DUPLICATE_SWITCH,
                          IDS_CONSOLE_TOO_FEW_ARGUMENTS, IDS_CONSOLE_INVALID_ARGUMENT, 0}) {}

void CKelpaWCommandLine::Parse(std::span<const std::string> argv) {
    CCommandLineParser::Parse(argv, Switches());
}

std::span<const CKelpaWCommandLine::SwitchEntry> CKelpaWCommandLine::Switches() {
    using C = CKelpaWCommandLine;
    constexpr Handler help = &C::OnFlag<&C::m_bHelp>;
    constexpr Handler diffFile = &C::OnText<&C::m_strDiffFile>;
    constexpr Handler targetFolder = &C::OnText<&C::m_strTargetFolder>;
    static constexpr SwitchEntry kSwitches[] = {
        {"-h", 0, help},
        {"--help", 4, help},
        {"-d", 0, diffFile},
        {"--diff", 4, diffFile},
        {"-t", 0, targetFolder},
        {"--target", 4, targetFolder},
        {"--console", 0, &C::OnFlag<&C::m_bConsole>},
        {"--version", 0, &C::OnFlag<&C::m_bVersion>},
        {"-q", 0, &C::OnFlag<&C::m_bQuiet>},
        {"--quiet", 0, &C::OnFlag<&C::m_bQuiet>},
    };
    return kSwitches;
}
