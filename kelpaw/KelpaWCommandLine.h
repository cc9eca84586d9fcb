#pragma once
// The patcher's console command line: the diff file, the target folder
// (by switch or as the operands DIFF [TARGET]), help, and the switches that
// keep the program in the terminal or only look at a diff.

#include "shell/CommandLineParser.h"

#include <span>
#include <string>
#include <vector>

class CKelpaWCommandLine : public CCommandLineParser<CKelpaWCommandLine> {
public:
    CKelpaWCommandLine();

    // argv as main() gets it: the program name first. Throws CException for
    // the first argument that cannot be taken.
    void Parse(std::span<const std::string> argv);

    // A self-extracting diff is its own diff file: its one operand names the
    // target folder. Throws CException when that folder is also given by -t
    // or when there are two operands.
    void TakeOperandAsTarget();

    bool m_bHelp = false;
    bool m_bConsole = false;
    bool m_bVersion = false;
    bool m_bQuiet = false;         // warnings and errors only
    bool m_bList = false;          // print the diff's items, touch no target
    bool m_bDryRun = false;        // check the diff against the target, change nothing
    bool m_bJson = false;          // the list or the check as one JSON object
    std::string m_strDiffFile;     // empty: not given
    std::string m_strTargetFolder; // empty: not given

    static std::span<const SwitchEntry> Switches();

private:
    int OnOperand(int nIndex, int nLeft);
    int OnList(int nIndex, int nLeft);
    int OnDryRun(int nIndex, int nLeft);
    // Fills `field` from `operand`, unless its switch gave it already.
    void TakeOperand(std::string& field, const std::string& operand, bool givenBySwitch) const;

    std::vector<std::string> m_operands;
    bool m_bDiffBySwitch = false;
    bool m_bTargetBySwitch = false;
};
