/*
 * Stands in for a real dialog window so that dialog logic can run without one. The logic under
 * test writes through the IDialogControls methods, and the test reads the public fields afterwards
 * or sets them beforehand to steer the answers. Nothing is locked, which is enough as long as
 * workers run on the caller's thread.
 */
#pragma once
// A window for dialog logic tests: remembers every control's state, records
// the boxes shown, answers questions as told and runs workers at once on
// the calling thread (so a run's reports arrive inside Start).

#include "shell/DialogControls.h"

#include <map>
#include <string>
#include <vector>

// The defaults are also what a control that was never touched reports: enabled, unchecked and
// empty.
struct FakeControl {
    bool enabled = true;
    bool checked = false;
    int position = 0;
    std::string text;
};

struct ShownBox {
    std::string text;
    BoxIcon icon;
};

class FakeDialogControls : public virtual IDialogControls {
public:
    void EnableControl(int id, bool enable) override { controls[id].enabled = enable; }
    std::string ControlText(int id) const override { return Control(id).text; }
    void SetControlText(int id, const std::string& text) override { controls[id].text = text; }
    bool IsChecked(int id) const override { return Control(id).checked; }
    void SetChecked(int id, bool checked) override { controls[id].checked = checked; }
    void SetProgressPos(int id, int position) override { controls[id].position = position; }
    void FocusControl(int id) override { focus = id; }
    void AppendText(int id, const std::string& text) override { controls[id].text += text; }
    void SetStatusText(const std::string& text) override { status = text; }
    void MessageBox(const std::string& text, BoxIcon icon) override {
        boxes.push_back({text, icon});
    }
    bool AskYesNo(const std::string& question) override {
        questions.push_back(question);
        return answerYes;
    }
    void EndDialog(int result) override { endResult = result; }
    // The attempt is counted even when it is refused. With threadsAvailable set to false the work
    // is dropped and false returned, so a test can see how the dialog copes with that. Otherwise
    // the work has finished by the time this returns.
    bool StartWorker(std::function<void()> work) override {
        ++workersStarted;
        if (!threadsAvailable)
            return false;
        work();
        return true;
    }

    bool Enabled(int id) const { return Control(id).enabled; }

    std::map<int, FakeControl> controls;
    std::vector<ShownBox> boxes;
    std::vector<std::string> questions;
    std::string status;
    int focus = 0;
    int endResult = 0; // 0: still open
    int workersStarted = 0;
    // One answer for all questions; a test that needs a no sets this before the question comes up.
    bool answerYes = true;
    bool threadsAvailable = true;

private:
    // Looks up without inserting, since operator[] would add an entry and cannot be used in a
    // const method. An unknown id yields a default control, not an error, and the result is a
    // copy, so changing it has no effect on the stored state.
    FakeControl Control(int id) const {
        const auto found = controls.find(id);
        return found == controls.end() ? FakeControl{} : found->second;
    }
};
