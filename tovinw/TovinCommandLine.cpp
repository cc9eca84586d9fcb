/*
 * Turns the argument vector into the option fields that the console mode reads. The base class
 * walks the arguments and finds each switch in the table from Switches(), whose handlers fill the
 * fields; Parse() then makes the checks that need the whole line. A bad line leaves by exception.
 */
#include "tovinw/TovinCommandLine.h"

#include "tovinw/TovinStrings.h"

// The message ids go by position, so swapping two of them would compile and report one mistake
// with the text of another.
CTovinCommandLine::CTovinCommandLine()
    : CCommandLineParser(TovinStrings(),
                         {IDS_CONSOLE_UNKNOWN_SWITCH, IDS_CONSOLE_DUPLICATE_SWITCH,
                          IDS_CONSOLE_TOO_FEW_ARGUMENTS, IDS_CONSOLE_INVALID_ARGUMENT,
                          IDS_CONSOLE_INCOMPATIBLE_SWITCH}) {}

void CTovinCommandLine::Parse(std::span<const std::string> argv) {
    CCommandLineParser::Parse(argv, Switches());
    // Help and version need no command, so they return before the checks below: "TovinW --version"
    // alone is accepted.
    if (m_bHelp || m_bVersion)
        return;
    if (!m_bCreate && !m_bVerify)
        RaiseError(IDS_CONSOLE_NO_COMMAND, {});
    // Checked after the whole line is read, so "--json -c" and "-c --json" are refused alike.
    if (m_bJson && m_bCreate)
        RaiseError(IDS_CONSOLE_INCOMPATIBLE_SWITCH, "--json");
}

// Create and verify exclude each other.
int CTovinCommandLine::OnCreate(int nIndex, int) {
    // The switch's own flag goes first and the one it excludes second; OnVerify() passes them the
    // other way round.
    SetExclusive(m_bCreate, m_bVerify, nIndex);
    // No argument is consumed: the word after -c is read as the next switch.
    return 0;
}

int CTovinCommandLine::OnVerify(int nIndex, int) {
    SetExclusive(m_bVerify, m_bCreate, nIndex);
    return 0;
}

std::span<const CTovinCommandLine::SwitchEntry> CTovinCommandLine::Switches() {
    using C = CTovinCommandLine;
    constexpr Handler help = &C::OnFlag<&C::m_bHelp>;
    constexpr Handler yes = &C::OnFlag<&C::m_bYes>;
    constexpr Handler folder = &C::OnText<&C::m_strFolder>;
    constexpr Handler image = &C::OnText<&C::m_strImageFile>;
    // Static because the returned span points into this array after the function ends. A minimum
    // length of 0 demands the whole switch text, so "--ver" selects neither --verify nor
    // --version.
    static constexpr SwitchEntry kSwitches[] = {
        {"-c", 0, &C::OnCreate},
        {"--create", 0, &C::OnCreate},
        {"-v", 0, &C::OnVerify},
        {"--verify", 0, &C::OnVerify},
        {"-f", 0, folder},
        {"--folder", 0, folder},
        {"-i", 0, image},
        {"--image", 0, image},
        {"-y", 0, yes},
        {"--yes", 0, yes},
        {"-h", 0, help},
        {"--help", 0, help},
        {"--version", 0, &C::OnFlag<&C::m_bVersion>},
        {"-q", 0, &C::OnFlag<&C::m_bQuiet>},
        {"--quiet", 0, &C::OnFlag<&C::m_bQuiet>},
        {"--json", 0, &C::OnFlag<&C::m_bJson>},
        {"--console", 0, &C::OnFlag<&C::m_bConsole>},
    };
    return kSwitches;
}
