#pragma once
// The checker's two commands: Create stores a checksum image of a folder,
// Verify compares a folder with a stored image and lists every difference.
// They report through a sink that the checker dialog or the console front
// end implements, and run to their end on the caller's thread.

#include "common/FolderTree.h"

#include <cstdint>
#include <string>
#include <vector>

// One difference between a stored image ("old") and a folder ("new").
struct ImageDifference {
    enum class Change { added, deleted, changed };
    Change change = Change::changed;
    bool bFolder = false;
    std::string path; // relative to the compared folders
    // A changed file: its size and CRC-32 in the image and in the folder.
    uint32_t oldSize = 0;
    uint32_t newSize = 0;
    uint32_t oldCrc = 0;
    uint32_t newCrc = 0;
};

// The output box's lines for a difference: one for an added or deleted
// entry; for a changed file its name and then its size, or its CRC-32 when
// the size is the same.
std::vector<std::string> DifferenceLines(const ImageDifference& difference);

class IImageCommandSink {
public:
    virtual ~IImageCommandSink() = default;
    // Empties the output box; each command starts with it.
    virtual void ClearOutput() = 0;
    // Appends one line (without its line break) to the output box.
    virtual void AppendOutput(const std::string& line) = 0;
    // A warning message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A failure that ends the command: a line in the output box and the same
    // text in a message box.
    virtual void ShowFailure(const std::string& text) {
        AppendOutput(text);
        ShowMessage(text);
    }
    // Something the user should know that does not end the command (an
    // entry the scan left out): a line in the output box.
    virtual void ShowNotice(const std::string& text) { AppendOutput(text); }
    // A difference that Verify found: its lines in the output box.
    virtual void ReportDifference(const ImageDifference& difference) {
        for (const std::string& line : DifferenceLines(difference))
            AppendOutput(line);
    }
    // A question with Yes and No; true only for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // Switches the inputs off while a command runs, and on again (with a
    // repaint that clears the status area) when it ends.
    virtual void EnableControls(bool enable) = 0;
    // The entry the scanner is about to handle (type 1 folder, 2 file). A
    // command cannot be interrupted, so there is nothing to return.
    virtual void ShowScanProgress(const std::string& path, int type) = 0;
    // Asked before each entry the scanner handles: true ends the command
    // with ImageOutcome::stopped, no image written. The dialog's commands
    // run to their end; a console stops on a signal.
    virtual bool StopRequested() const { return false; }
};

// How a command ended; the console's exit status.
enum class ImageOutcome {
    success = 0,      // "All right." or "No changes found."
    changesFound = 1, // Verify listed differences
    failed = 2,       // a message told why, or the user declined to overwrite
    stopped = 3,      // the sink asked to stop; nothing was written
};

// `folder` goes to the scanner as it stands; `imageFile` is the image's path.
ImageOutcome OnCreateImage(const std::string& folder, const std::string& imageFile,
                           IImageCommandSink& sink);
ImageOutcome OnVerifyImage(const std::string& folder, const std::string& imageFile,
                           IImageCommandSink& sink);

// Lists every difference between the image ("Old") and the folder ("New")
// in the output box and returns their number.
int ListDifferences(const DFSDir& image, const DFSDir& folder, IImageCommandSink& sink);
