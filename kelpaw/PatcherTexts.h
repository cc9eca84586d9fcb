#pragma once
// What the patcher shows, decided without any toolkit so that the console
// and every dialog share it: the message that ends a run, the warning lines,
// the window title and the default fields.

#include <optional>
#include <string>
#include <string_view>

struct PatchNotify;

enum class MessageIcon { information, warning };

struct PatcherMessage {
    std::string text;
    MessageIcon icon = MessageIcon::information;
};

// The message box for a completion code and its path. A cancellation request
// turns every failure into the cancellation message; a success says whether
// warnings were shown. A failure's `reason` (the system's, OnRunError) goes
// on a line of its own after the message. None for a code that no run gives.
std::optional<PatcherMessage> RunDoneMessage(int code, const std::string& path,
                                             bool cancelRequested, bool warningsShown,
                                             const std::string& reason = {});

// The program ends after the success box of a self-extracting diff that gave
// no warning.
bool ClosesAfterRun(int code, bool warningsShown, bool selfExtracting);

// The line a warning adds to the warnings box (without its line break);
// empty for an unknown warning code.
std::string WarningText(const PatchNotify& notify);

// The status line while a file is checked for deletion.
std::string CurrentFileStatus(std::string_view path);

// What an item of a diff does, by its DiffFormat::ItemKind ("added file");
// empty for an unknown kind.
std::string ItemKindText(int kind);

// The window title: the self-extracting diff's own title, else the version.
std::string PatcherTitle(const std::string& diffTitle);

// The fields' presets: the current folder followed by "Target" and by
// "default.zv", with one separator between.
std::string DefaultTargetFolder(std::string_view currentFolder);
std::string DefaultDiffFile(std::string_view currentFolder);
