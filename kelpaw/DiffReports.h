#pragma once
// What the patcher prints when it only looks: the items of a diff (--list)
// and the check of a target (--dry-run), as text for a person or as one
// JSON object for a script.

#include "patch/DiffContents.h"
#include "patch/PatchCheck.h"

#include <string>
#include <vector>

// The diff that was looked at.
struct DiffDescription {
    std::string strPath;
    bool bSelfExtracting = false;
    std::string strTitle; // the diff's own title; empty when it has none
};

// A table of the items (what, old and new size, path) and a line of counts;
// every line ends with a line break.
std::string ListText(const std::vector<ListedItem>& items);
// The shape "zorvel-diff-list".
std::string ListJson(const DiffDescription& diff, const std::vector<ListedItem>& items);

// The messages a run would give for the findings, in the order of the
// items, and the verdict; `target` is the full path of the target folder.
std::string CheckText(const std::string& target, const CheckReport& report);
// The shape "zorvel-dry-run".
std::string CheckJson(const DiffDescription& diff, const std::string& target,
                      const CheckReport& report);

// The exit status of a check: 0 when the diff would apply, else the
// completion code the run would end with (that of the first failure).
int CheckStatus(const CheckReport& report);
