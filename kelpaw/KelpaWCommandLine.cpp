#include "kelpaw/KelpaWCommandLine.h"

#include "kelpaw/KelpaWStrings.h"

CKelpaWCommandLine::CKelpaWCommandLine() : CCommandLineParser(KelpaWStrings()) {}

void CKelpaWCommandLine::Parse(std::span<const std::string> argv) {
    CCommandLineParser::Parse(argv, IDS_CONSOLE_UNKNOWN_SWITCH, Switches());
}

template <bool CKelpaWCommandLine::*Flag> int CKelpaWCommandLine::OnFlag(int nIndex, int) {
    if (this->*Flag)
        RaiseError(IDS_CONSOLE_DUPLICATE_SWITCH, Argument(nIndex));
    this->*Flag = true;
    return 0;
}

template <std::string CKelpaWCommandLine::*Text>
int CKelpaWCommandLine::OnText(int nIndex, int nLeft) {
    if (!(this->*Text).empty())
        RaiseError(IDS_CONSOLE_DUPLICATE_SWITCH, Argument(nIndex));
    if (nLeft < 2)
        RaiseError(IDS_CONSOLE_TOO_FEW_ARGUMENTS, Argument(nIndex));
    this->*Text = Argument(nIndex + 1);
    if ((this->*Text).empty())
        RaiseError(IDS_CONSOLE_INVALID_ARGUMENT, Argument(nIndex));
    return 1;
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
    };
    return kSwitches;
}
