#pragma once
// What dialog logic asks of the window it drives, so that the logic is the
// same for every toolkit and is tested without a display. Controls are named
// by their template ids.

#include <functional>
#include <initializer_list>
#include <string>

enum class BoxIcon { information, warning, question };

class IDialogControls {
public:
    virtual ~IDialogControls() = default;

    virtual void EnableControl(int id, bool enable) = 0;
    virtual std::string ControlText(int id) const = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual bool IsChecked(int id) const = 0;
    virtual void SetChecked(int id, bool checked) = 0;
    virtual void SetProgressPos(int id, int position) = 0;
    // Puts the focus on a control (after a refused value, on Start, ...).
    virtual void FocusControl(int id) = 0;
    // Appends text at the caret of a multi-line box (its end unless the user
    // moved it); ClearText empties the box.
    virtual void AppendText(int id, const std::string& text) = 0;
    // The status line, drawn with the path elided in the middle.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void MessageBox(const std::string& text, BoxIcon icon) = 0;
    // A question with Yes and No; true only for Yes.
    virtual bool AskYesNo(const std::string& question) = 0;
    // Ends the dialog's modal loop with `result` (IDOK ...).
    virtual void EndDialog(int result) = 0;
    // Runs `work` on a worker thread; false when no thread could be started.
    virtual bool StartWorker(std::function<void()> work) = 0;
};

// Enables or disables a group of controls that change state together.
inline void EnableAll(IDialogControls& view, std::initializer_list<int> ids, bool enable) {
    for (const int id : ids)
        view.EnableControl(id, enable);
}
