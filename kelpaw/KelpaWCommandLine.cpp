/*
 * Reads the console arguments into the public fields in two steps. The base parser walks the
 * arguments through the table from Switches(), while operands are only collected; Parse then
 * assigns them as DIFF and TARGET once it is known which switches were given. TakeOperandAsTarget
 * may follow a successful Parse and gives a single operand its other meaning.
 */
#include "kelpaw/KelpaWCommandLine.h"

#include "kelpaw/KelpaWStrings.h"

namespace {

// DIFF and TARGET.
constexpr size_t kMaxOperands = 2;

} // namespace

CKelpaWCommandLine::CKelpaWCommandLine()
    : CCommandLineParser(KelpaWStrings(),
                         {IDS_CONSOLE_UNKNOWN_SWITCH, IDS_CONSOLE_DUPLICATE_SWITCH,
                          IDS_CONSOLE_TOO_FEW_ARGUMENTS, IDS_CONSOLE_INVALID_ARGUMENT,
                          IDS_CONSOLE_INCOMPATIBLE_SWITCH}) {}

void CKelpaWCommandLine::Parse(std::span<const std::string> argv) {
    CCommandLineParser::Parse(argv, Switches(), &CKelpaWCommandLine::OnOperand);
    // Help and version win over the checks below, so "--help --json" is not refused.
    if (m_bHelp || m_bVersion)
        return;
    // Must be noted before the operands are assigned: afterwards a filled field no longer tells
    // whether a switch or an operand filled it.
    m_bDiffBySwitch = !m_strDiffFile.empty();
    m_bTargetBySwitch = !m_strTargetFolder.empty();
    if (!m_operands.empty())
        TakeOperand(m_strDiffFile, m_operands[0], m_bDiffBySwitch);
    if (m_operands.size() > 1)
        TakeOperand(m_strTargetFolder, m_operands[1], m_bTargetBySwitch);
    if (m_bJson && !m_bList && !m_bDryRun)
        RaiseError(IDS_CONSOLE_JSON_ALONE, "--json");
}

// Undoes what Parse made of the single operand. For "-q /srv/app" Parse has put /srv/app into
// m_strDiffFile; here that field is emptied and the path becomes the target. A target also given
// by -t is refused only here, because Parse compares that switch with the second operand alone.
void CKelpaWCommandLine::TakeOperandAsTarget() {
    if (m_operands.empty())
        return;
    if (m_operands.size() > 1)
        RaiseError(IDS_CONSOLE_TOO_MANY_OPERANDS, m_operands[1]);
    if (!m_bDiffBySwitch)
        m_strDiffFile.clear();
    TakeOperand(m_strTargetFolder, m_operands[0], m_bTargetBySwitch);
}

void CKelpaWCommandLine::TakeOperand(std::string& field, const std::string& operand,
                                     bool givenBySwitch) const {
    if (givenBySwitch)
        RaiseError(IDS_CONSOLE_OPERAND_AND_SWITCH, operand);
    field = operand;
}

int CKelpaWCommandLine::OnOperand(int nIndex, int) {
    const std::string& operand = Argument(nIndex);
    if (m_operands.size() == kMaxOperands)
        RaiseError(IDS_CONSOLE_TOO_MANY_OPERANDS, operand);
    if (operand.empty())
        RaiseError(IDS_CONSOLE_EMPTY_OPERAND, {});
    m_operands.push_back(operand);
    return 0;
}

// Listing and checking exclude each other.
int CKelpaWCommandLine::OnList(int nIndex, int) {
    SetExclusive(m_bList, m_bDryRun, nIndex);
    return 0;
}

int CKelpaWCommandLine::OnDryRun(int nIndex, int) {
    SetExclusive(m_bDryRun, m_bList, nIndex);
    return 0;
}

std::span<const CKelpaWCommandLine::SwitchEntry> CKelpaWCommandLine::Switches() {
    using C = CKelpaWCommandLine;
    constexpr Handler help = &C::OnFlag<&C::m_bHelp>;
    constexpr Handler diffFile = &C::OnText<&C::m_strDiffFile>;
    constexpr Handler targetFolder = &C::OnText<&C::m_strTargetFolder>;
    // Static, because the returned span only points at the table and is used after this function
    // has ended.
    static constexpr SwitchEntry kSwitches[] = {
        {"-h", 0, help},
        {"--help", 4, help},
        {"-d", 0, diffFile},
        {"--diff", 4, diffFile},
        {"-t", 0, targetFolder},
        {"--target", 4, targetFolder},
        {"-l", 0, &C::OnList},
        {"--list", 0, &C::OnList},
        {"-n", 0, &C::OnDryRun},
        {"--dry-run", 0, &C::OnDryRun},
        {"--json", 0, &C::OnFlag<&C::m_bJson>},
        {"--console", 0, &C::OnFlag<&C::m_bConsole>},
        {"--version", 0, &C::OnFlag<&C::m_bVersion>},
        {"-q", 0, &C::OnFlag<&C::m_bQuiet>},
        {"--quiet", 0, &C::OnFlag<&C::m_bQuiet>},
    };
    return kSwitches;
}
