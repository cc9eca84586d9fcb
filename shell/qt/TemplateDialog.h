#pragma once
// A QDialog built from a dialog template: one widget per control at the
// template's place (dialog units turned into pixels by the dialog font),
// in the template's tab order, with the texts of the user's language. It is
// the window that toolkit-free dialog logic drives through IDialogControls.

#include "shell/DialogControls.h"
#include "shell/DialogTemplate.h"

#include <QDialog>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

class StatusLine;

class TemplateDialog : public QDialog, public virtual IDialogControls {
public:
    TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent);
    // Waits for a worker that is still finishing after its last report.
    ~TemplateDialog() override;

    const DialogTemplate& Template() const { return m_template; }
    Language DialogLanguage() const { return m_language; }
    // The widget of control `id`; null when the template has none.
    QWidget* Control(int id) const;
    template <class Widget> Widget* ControlAs(int id) const {
        return qobject_cast<Widget*>(Control(id));
    }
    StatusLine* Status() const { return m_status; }

    // A status line at `place`, for a template that marks none.
    void AddStatusLine(const QRect& place);
    // Runs `handler` when the button, check box or radio button `id` is clicked.
    void OnClicked(int id, std::function<void()> handler);
    // While `running` says so, the close box, Alt+F4 and Esc show `message`
    // and the dialog stays open.
    void RefuseCloseWhile(std::function<bool()> running, std::string message);
    // The About entry, in the dialog's context menu (right click on the
    // dialog's face, Shift+F10 from anywhere in it).
    void AddAboutEntry(const QString& text, std::function<void()> showAbout);
    // What the Help button and F1 do with the dialog's help topic; by
    // default the help window opens at it.
    void SetHelpHandler(std::function<void(std::string_view topic)> handler);

    // IDialogControls
    void EnableControl(int id, bool enable) override;
    std::string ControlText(int id) const override;
    void SetControlText(int id, const std::string& text) override;
    bool IsChecked(int id) const override;
    void SetChecked(int id, bool checked) override;
    void SetProgressPos(int id, int position) override;
    void FocusControl(int id) override;
    void AppendText(int id, const std::string& text) override;
    void SetStatusText(const std::string& text) override;
    void MessageBox(const std::string& text, BoxIcon icon) override;
    bool AskYesNo(const std::string& question) override;
    void EndDialog(int result) override;
    bool StartWorker(std::function<void()> work) override;

protected:
    void reject() override;

private:
    void BuildControls();
    void ShowHelp();

    const DialogTemplate& m_template;
    Language m_language;
    std::map<int, QWidget*> m_controls;
    StatusLine* m_status = nullptr;
    std::function<bool()> m_running;
    std::string m_closeRefusal;
    std::function<void(std::string_view)> m_help;
    std::thread m_worker;
};
