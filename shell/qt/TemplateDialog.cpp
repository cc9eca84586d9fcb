/*
 * Turns a dialog template into live Qt widgets and gives callers access to them by numeric id. The
 * constructor creates a widget per template entry, settles one scale for the whole dialog, places
 * the widgets and files those with an id of their own in a map. The methods that read or change a
 * control look it up there and quietly do nothing, or return an empty value, when the id is
 * absent. Closing by the user passes through reject(), which asks the check set by
 * RefuseCloseWhile. Long work runs on one worker thread, joined before the next start and in the
 * destructor.
 */
#include "shell/qt/TemplateDialog.h"

#include "shell/qt/DialogUnits.h"
#include "shell/qt/HelpWindow.h"
#include "shell/qt/QtText.h"
#include "shell/qt/StatusLine.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <system_error>
#include <vector>

namespace {

constexpr int kProgressRange = 500;

// The model and the completer are children of the edit box and are destroyed with it, so nobody
// has to keep a pointer to them.
void AddPathCompletion(QLineEdit* edit) {
    auto* model = new QFileSystemModel(edit);
    model->setRootPath(QString());
    auto* completer = new QCompleter(model, edit);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    edit->setCompleter(completer);
}

QWidget* MakeEdit(const ControlTemplate& control, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    if (control.flags & flagCompletePath)
        AddPathCompletion(edit);
    // The validator holds back typed input only: "12a" stops at "12", while text set by the
    // program is not checked. The pattern also matches nothing at all, so the box can be emptied.
    if (control.flags & flagDigitsOnly)
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setReadOnly((control.flags & flagReadOnly) != 0);
    return edit;
}

// The style's picture, drawn faint on a disabled button: the style's own
// disabled form of a grey picture looks just like the enabled one.
QIcon ButtonPicture(const QStyle& style, QStyle::StandardPixmap which) {
    const QIcon standard = style.standardIcon(which);
    QList<QSize> sizes = standard.availableSizes();
    // An icon that can be drawn at any size may list none; without these two sizes the loop would
    // leave the button with no picture.
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(32, 32)};
    QIcon icon;
    for (const QSize& size : sizes) {
        const QPixmap normal = standard.pixmap(size);
        QPixmap faint(normal.size());
        // The size above is in device pixels. Without the same ratio, a 32-pixel picture of ratio
        // 2 would be drawn 16 pixels wide and fill only a quarter of the faint copy.
        faint.setDevicePixelRatio(normal.devicePixelRatio());
        faint.fill(Qt::transparent);
        QPainter painter(&faint);
        painter.setOpacity(0.3);
        painter.drawPixmap(0, 0, normal);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(normal, QIcon::Normal);
        icon.addPixmap(faint, QIcon::Disabled);
    }
    return icon;
}

QWidget* MakeButton(const ControlTemplate& control, const QString& text, QWidget* parent) {
    auto* button = new QPushButton(parent);
    const bool folderIcon = (control.flags & flagFolderIcon) != 0;
    if (folderIcon || (control.flags & flagRegistryIcon) != 0) {
        // A picture in place of the "...": the text stays for screen readers.
        button->setIcon(ButtonPicture(
            *parent->style(), folderIcon ? QStyle::SP_DirOpenIcon : QStyle::SP_FileDialogListView));
        button->setAccessibleName(text);
        button->setToolTip(text);
    } else {
        button->setText(text);
    }
    button->setDefault(control.kind == ControlKind::defaultButton);
    return button;
}

QWidget* MakeLabel(const ControlTemplate& control, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Otherwise Qt guesses the format, and a text that looks like markup would be rendered instead
    // of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft |
                        ((control.flags & flagCentredText) ? Qt::AlignVCenter : Qt::AlignTop));
    return label;
}

QWidget* MakeIcon(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setScaledContents(true);
    // Takes the application's icon as it is now, so that icon must be set before the dialog is
    // built. The picture is then stretched to the rectangle the template gives.
    label->setPixmap(QApplication::windowIcon().pixmap(64, 64));
    return label;
}

// The widgets come back without a position, because BuildControls measures them first. A new kind
// needs a case here: BuildControls counts on getting a widget for each entry.
QWidget* MakeWidget(const ControlTemplate& control, const QString& text, QWidget* parent) {
    switch (control.kind) {
    case ControlKind::label:
        return MakeLabel(control, text, parent);
    case ControlKind::statusArea:
        return new StatusLine(parent);
    case ControlKind::edit:
        return MakeEdit(control, parent);
    case ControlKind::button:
    case ControlKind::defaultButton:
        return MakeButton(control, text, parent);
    case ControlKind::checkBox:
        return new QCheckBox(text, parent);
    case ControlKind::radioFirst:
    // Both kinds give the same widget; Qt by default makes radio buttons with the same parent
    // exclude one another.
    case ControlKind::radio:
        return new QRadioButton(text, parent);
    case ControlKind::progress: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, kProgressRange - 1);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    case ControlKind::textBox: {
        auto* box = new QPlainTextEdit(parent);
        box->setReadOnly(true);
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        return box;
    }
    case ControlKind::groupBox:
        return new QGroupBox(text, parent);
    case ControlKind::dropList:
        return new QComboBox(parent);
    case ControlKind::tree: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        return tree;
    }
    case ControlKind::icon:
        return MakeIcon(parent);
    }
    return nullptr;
}

QMessageBox::Icon QtIconOf(BoxIcon icon) {
    switch (icon) {
    case BoxIcon::information:
        return QMessageBox::Information;
    case BoxIcon::warning:
        return QMessageBox::Warning;
    case BoxIcon::question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The width that shows a control's whole text; 0 for controls without one.
int NeededWidth(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    if (qobject_cast<QCheckBox*>(widget) != nullptr ||
        qobject_cast<QRadioButton*>(widget) != nullptr)
        return widget->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QString text = button->text();
        // The mnemonic mark takes no room: "&Open" is measured as "Open". A button that shows a
        // picture has no text, so it gives 0 and never widens the dialog.
        text.remove(QLatin1Char('&'));
        // The frame of a push button takes a few pixels on each side.
        return text.isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(text) + 8;
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->fontMetrics().horizontalAdvance(group->title()) + 16;
    return 0;
}

// Lines end in "\r\n" in the string tables; a text box wants "\n".
QString WithoutReturns(const std::string& text) {
    QString lines = ToQt(text);
    lines.remove(QLatin1Char('\r'));
    return lines;
}

} // namespace

TemplateDialog::TemplateDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), m_template(dialogTemplate), m_language(UserLanguage()),
      m_help([this](std::string_view topic) { ShowHelpTopic(this, topic); }) {
    // Window-modal: a modal dialog blocks its own parents only, so the help
    // window stays usable beside it.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(ToQt(m_template.Caption(m_language)));
    // Has to come before OnClicked, which finds the help button in the map filled here; a template
    // without that button still has the help key.
    BuildControls();
    new QShortcut(QKeySequence::HelpContents, this, [this] { ShowHelp(); });
    OnClicked(ID_HELP, [this] { ShowHelp(); });
}

TemplateDialog::~TemplateDialog() {
    // Destroying a thread that is still joinable ends the program, so closing waits for the work
    // to finish. Members of a derived class are already gone at this point, so work that uses them
    // must have ended earlier.
    if (m_worker.joinable())
        m_worker.join();
}

// Works in two passes: the widgets must exist before their texts can be measured, and the scale
// must be final before the first one is placed.
void TemplateDialog::BuildControls() {
    std::vector<QWidget*> widgets;
    for (const ControlTemplate& control : m_template.controls)
        widgets.push_back(MakeWidget(control, ToQt(control.Text(m_language)), this));
    // A font whose letters are wider, for their average, than those of the
    // font the templates were drawn for widens the whole dialog evenly:
    // every text fits and the proportions stay.
    DialogUnits units = DialogUnitsOf(font());
    for (size_t i = 0; i < widgets.size(); ++i) {
        // The test below keeps controls of zero width out of the division.
        const int width = m_template.controls[i].Rect(m_language).cx;
        // The scale only grows. A label 40 units wide that needs 90 pixels asks for 90 * 4 / 40 =
        // 9; if the font gave 7, the base becomes 9 and 40 units are now exactly 90 pixels.
        // Heights are not affected.
        if (width > 0)
            units.dBaseX = std::max(units.dBaseX, NeededWidth(widgets[i]) * 4.0 / width);
    }
    setFixedSize(units.ToPixels(m_template.Size(m_language)).size());
    for (size_t i = 0; i < widgets.size(); ++i) {
        const ControlTemplate& control = m_template.controls[i];
        QWidget* widget = widgets[i];
        QRect place = units.ToPixels(control.Rect(m_language));
        // A drop-down list's template height is that of its open list.
        if (control.kind == ControlKind::dropList)
            place.setHeight(widget->sizeHint().height());
        widget->setGeometry(place);
        widget->setEnabled((control.flags & flagDisabled) == 0);
        // The box is a sibling of the controls it surrounds, not their parent; at the bottom of
        // the stack it neither covers them nor takes their clicks.
        if (control.kind == ControlKind::groupBox)
            widget->lower();
        if (control.kind == ControlKind::statusArea)
            m_status = static_cast<StatusLine*>(widget);
        // Controls that carry IDC_STATIC cannot be told apart by id, so they stay out of the map.
        // For any other id used twice, the later control is the one found.
        if (control.nId != IDC_STATIC) {
            widget->setObjectName(QString::number(control.nId));
            m_controls[control.nId] = widget;
        }
    }
}

QWidget* TemplateDialog::Control(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void TemplateDialog::AddStatusLine(const QRect& place) {
    // A status area from the template is moved to the new place instead of getting a second one
    // beside it. The place is in pixels, not dialog units.
    if (m_status == nullptr)
        m_status = new StatusLine(this);
    m_status->setGeometry(place);
}

// The button must exist already, or the handler is dropped. Each call adds a connection: a second
// handler for the same id runs after the first and does not replace it.
void TemplateDialog::OnClicked(int id, std::function<void()> handler) {
    if (auto* button = ControlAs<QAbstractButton>(id))
        connect(button, &QAbstractButton::clicked, this,
                [handler = std::move(handler)] { handler(); });
}

// Only stores the question; it is asked anew at each attempt to close, so it can follow the state
// of a run.
void TemplateDialog::RefuseCloseWhile(std::function<bool()> running, std::string message) {
    m_running = std::move(running);
    m_closeRefusal = std::move(message);
}

void TemplateDialog::AddAboutEntry(const QString& text, std::function<void()> showAbout) {
    if (text.isEmpty())
        return;
    auto* about = new QAction(text, this);
    connect(about, &QAction::triggered, this, [showAbout = std::move(showAbout)] { showAbout(); });
    // With this policy Qt builds the context menu from the widget's actions. The shortcut below
    // opens the same menu from the keyboard, at the centre of the dialog because there is no mouse
    // position to use.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(about);
    new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this,
                  [this] { QMenu::exec(actions(), mapToGlobal(rect().center()), nullptr, this); });
}

// The handler must be callable, since ShowHelp invokes it without a test. It takes effect for the
// key and the button already connected, as both go through ShowHelp.
void TemplateDialog::SetHelpHandler(std::function<void(std::string_view)> handler) {
    m_help = std::move(handler);
}

void TemplateDialog::ShowHelp() {
    m_help(m_template.helpTopic);
}

// Escape and the window's close button both arrive here, so one check covers them. The dialog
// stays open after the warning.
void TemplateDialog::reject() {
    if (m_running && m_running()) {
        MessageBox(m_closeRefusal, BoxIcon::warning);
        return;
    }
    QDialog::reject();
}

void TemplateDialog::EnableControl(int id, bool enable) {
    if (QWidget* widget = Control(id))
        widget->setEnabled(enable);
}

// A cast of a null widget gives null, so an unknown id falls through to the empty string. Button
// texts come back with their "&" marks.
std::string TemplateDialog::ControlText(int id) const {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return FromQt(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget))
        return FromQt(label->text());
    if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
        return FromQt(box->toPlainText());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return FromQt(button->text());
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return FromQt(combo->currentText());
    return {};
}

// Drop-down lists are not handled here, although ControlText reads them.
void TemplateDialog::SetControlText(int id, const std::string& text) {
    QWidget* widget = Control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(ToQt(text));
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(ToQt(text));
    else if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
        box->setPlainText(WithoutReturns(text));
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(ToQt(text));
}

bool TemplateDialog::IsChecked(int id) const {
    auto* button = ControlAs<QAbstractButton>(id);
    return button != nullptr && button->isChecked();
}

void TemplateDialog::SetChecked(int id, bool checked) {
    // setChecked does not emit clicked, so handlers given to OnClicked do not run for a change
    // made by the program.
    if (auto* button = ControlAs<QAbstractButton>(id))
        button->setChecked(checked);
}

// The runs send positions up to the bar's range (500) to a bar whose last
// step is one less; a native bar shows such a position full, and a Qt bar
// would ignore it and stay short of full at the end of a run.
void TemplateDialog::SetProgressPos(int id, int position) {
    if (auto* bar = ControlAs<QProgressBar>(id))
        bar->setValue(std::clamp(position, bar->minimum(), bar->maximum()));
}

void TemplateDialog::FocusControl(int id) {
    if (QWidget* widget = Control(id))
        widget->setFocus();
}

void TemplateDialog::AppendText(int id, const std::string& text) {
    auto* box = ControlAs<QPlainTextEdit>(id);
    if (box == nullptr)
        return;
    // Unlike appendPlainText, this starts no new line, so the text must bring its own line ends
    // and one line may arrive in pieces.
    box->insertPlainText(WithoutReturns(text));
}

void TemplateDialog::SetStatusText(const std::string& text) {
    // StatusLine repaints within this call, so it belongs on the dialog's thread, like other
    // widget calls.
    if (m_status != nullptr)
        m_status->SetText(ToQt(text));
}

void TemplateDialog::MessageBox(const std::string& text, BoxIcon icon) {
    QMessageBox box(QtIconOf(icon), QApplication::applicationName(), ToQt(text), QMessageBox::Ok,
                    this);
    box.exec();
}

bool TemplateDialog::AskYesNo(const std::string& question) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationName(), ToQt(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Only Yes counts as agreement; leaving the box by Escape gives false.
    return box.exec() == QMessageBox::Yes;
}

void TemplateDialog::EndDialog(int result) {
    // Goes straight to done() and so skips the running check in reject(): a dialog can end itself
    // even while that check would refuse the user.
    done(result);
}

// Called while earlier work still runs, this blocks until that work ends. The work itself runs
// outside the dialog's thread, so it must not touch widgets directly, and an exception that
// escapes it ends the program.
bool TemplateDialog::StartWorker(std::function<void()> work) {
    // The previous run has made its last report; its thread is ending.
    if (m_worker.joinable())
        m_worker.join();
    try {
        // Assigning to a thread that is still joinable would terminate the program, hence the join
        // above.
        m_worker = std::thread(std::move(work));
    } catch (const std::system_error&) {
        // The system could not provide a thread: the work has not run, and m_worker stays empty,
        // so the destructor has nothing to wait for.
        return false;
    }
    return true;
}
