/*
 * Fills the public members from the program's arguments by handing a table of switches and
 * handlers to the base class parser. Plain flags and texts use handlers generated from a member
 * pointer; the critical size and the pair --sfx and --plain have handlers of their own because
 * they check more.
 */
#include "zorvelw/ZorvelCommandLine.h"

#include "zorvelw/ZorvelStrings.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What the C run-time's atol gives for a 32-bit long: leading white space, an
// optional sign, then decimal digits up to the first other character; no
// digits give 0. Values beyond the 32-bit range stop at its limits.
int32_t AsciiToLong(std::string_view text) {
    // Example: "  -12abc" gives -12, and "abc" gives 0.
    size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+'))
        ++pos;
    // The negative limit is 2147483648, one more than the positive one, so the limit has to be
    // held in 64 bits.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    int64_t magnitude = 0;
    // Clamping after every digit keeps the next multiplication by ten far inside 64 bits, however
    // long the number is: "99999999999" ends as 2147483647.
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
        magnitude = std::min(limit, magnitude * 10 + (text[pos] - '0'));
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

} // namespace

CZorvelCommandLine::CZorvelCommandLine()
    : CCommandLineParser(ZorvelStrings(),
                         {IDS_UNKNOWN_SWITCH, IDS_DUPLICATE_SWITCH, IDS_TOO_FEW_ARGUMENTS,
                          IDS_INVALID_ARGUMENT, IDS_INCOMPATIBLE_SWITCH}) {}

void CZorvelCommandLine::Parse(std::span<const std::string> argv) {
    CCommandLineParser::Parse(argv, Switches());
}

int CZorvelCommandLine::OnCriticalSize(int nIndex, int nLeft) {
    // The value itself marks the switch as already given, which works only because 0 is refused
    // below.
    if (m_nCriticalSize != 0)
        RaiseError(IDS_DUPLICATE_SWITCH, Argument(nIndex));
    m_nCriticalSize = AsciiToLong(Value(nIndex, nLeft));
    // Catches "0" as well as text without leading digits. Negative numbers and those above the
    // dialog's limit pass here, so the range has to be checked by whoever uses the value.
    if (m_nCriticalSize == 0)
        RaiseError(IDS_INVALID_ARGUMENT, Argument(nIndex));
    return 1;
}

int CZorvelCommandLine::OnSfx(int nIndex, int) {
    // The switch's own flag goes first and the one it excludes second; OnPlain passes the same two
    // the other way round.
    SetExclusive(m_bSfx, m_bPlain, nIndex);
    return 0;
}

int CZorvelCommandLine::OnPlain(int nIndex, int) {
    SetExclusive(m_bPlain, m_bSfx, nIndex);
    return 0;
}

std::span<const CZorvelCommandLine::SwitchEntry> CZorvelCommandLine::Switches() {
    using C = CZorvelCommandLine;
    constexpr Handler autorun = &C::OnFlag<&C::m_bAutorun>;
    constexpr Handler help = &C::OnFlag<&C::m_bHelp>;
    constexpr Handler oldFolder = &C::OnText<&C::m_strOldFolder>;
    constexpr Handler newFolder = &C::OnText<&C::m_strNewFolder>;
    constexpr Handler diffFile = &C::OnText<&C::m_strDiffFile>;
    constexpr Handler regPath = &C::OnText<&C::m_strRegPath>;
    constexpr Handler title = &C::OnText<&C::m_strTitle>;
    constexpr Handler exitAfter = &C::OnFlag<&C::m_bExit>;
    constexpr Handler yes = &C::OnFlag<&C::m_bYes>;
    // Spellings of one switch share a handler and so set the same member. The table is static
    // because the returned span refers to it after the function has ended.
    static constexpr SwitchEntry kSwitches[] = {
        {"-a", 0, autorun},
        {"/a", 0, autorun},
        {"--autorun", 4, autorun},
        {"-h", 0, help},
        {"/h", 0, help},
        {"--help", 4, help},
        {"-o", 0, oldFolder},
        {"/o", 0, oldFolder},
        {"--old", 0, oldFolder},
        {"-n", 0, newFolder},
        {"/n", 0, newFolder},
        {"--new", 0, newFolder},
        {"-d", 0, diffFile},
        {"/d", 0, diffFile},
        {"--diff", 4, diffFile},
        {"-c", 0, &C::OnCriticalSize},
        {"/c", 0, &C::OnCriticalSize},
        {"--critsize", 6, &C::OnCriticalSize},
        {"--sfx", 0, &C::OnSfx},
        {"--plain", 4, &C::OnPlain},
        {"-r", 0, regPath},
        {"/r", 0, regPath},
        {"--regpath", 5, regPath},
        {"-t", 0, title},
        {"/t", 0, title},
        {"--title", 4, title},
        {"-x", 0, exitAfter},
        {"/x", 0, exitAfter},
        {"--exit", 4, exitAfter},
        // Console front end only.
        {"-y", 0, yes},
        {"--yes", 0, yes},
        {"--console", 0, &C::OnFlag<&C::m_bConsole>},
        {"--version", 0, &C::OnFlag<&C::m_bVersion>},
        {"-q", 0, &C::OnFlag<&C::m_bQuiet>},
        {"--quiet", 0, &C::OnFlag<&C::m_bQuiet>},
        {"--json", 0, &C::OnFlag<&C::m_bJson>},
    };
    return kSwitches;
}
