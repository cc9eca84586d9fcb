// Every dialog in both languages: each control lies inside its dialog,
// shows its whole text and keeps clear of its neighbours, with the widths
// that the dialog font's units give.

#include "kelpaw/KelpaWIdentity.h"
#include "kelpaw/KelpaWTemplates.h"
#include "shell/AboutTemplate.h"
#include "shell/qt/TemplateDialog.h"
#include "tests/dialogs/QtTestSupport.h"
#include "tests/shell/LocaleGuard.h"
#include "tovinw/TovinIdentity.h"
#include "tovinw/TovinTemplates.h"
#include "zorvelw/ZorvelIdentity.h"
#include "zorvelw/ZorvelTemplates.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// The dialog is a function, so its template is fetched when the test runs, after the language is
// set, and not while the global tables are being built.
struct LayoutCase {
    const char* name;
    const DialogTemplate& (*dialog)();
};

// Built on the first call and kept until the program ends, so the returned reference stays valid.
const DialogTemplate& ZorvelAbout() {
    static const AboutTemplate about(ZorvelIdentity());
    return about.Dialog();
}

const DialogTemplate& KelpaWAbout() {
    static const AboutTemplate about(KelpaWIdentity());
    return about.Dialog();
}

const DialogTemplate& TovinAbout() {
    static const AboutTemplate about(TovinIdentity());
    return about.Dialog();
}

const LayoutCase kDialogs[] = {
    {"TovinMain", TovinMainTemplate},
    {"TovinAbout", TovinAbout},
    {"KelpaWMain", KelpaWMainTemplate},
    {"KelpaWAbout", KelpaWAbout},
    {"ZorvelMain", ZorvelMainTemplate},
    {"ZorvelStatistics", StatisticsTemplate},
    {"ZorvelRegistryBrowser", RegistryBrowserTemplate},
    {"ZorvelAbout", ZorvelAbout},
};

struct Language {
    const char* name;
    const char* locale;
};

// Test lines name their cases instead of dumping their bytes.
void PrintTo(const LayoutCase& dialogCase, std::ostream* out) {
    *out << dialogCase.name;
}
// GoogleTest finds these overloads through the namespace of their argument, so they must stay in
// the same namespace as the two types.
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

const Language kLanguages[] = {{"English", "C"}, {"Russian", "ru_RU.UTF-8"}};

// The width the control's text needs; 0 for controls without a text.
int NeededWidth(QWidget* widget) {
    // Measured as a single line, without wrapping.
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text().isEmpty() ? 0 : label->fontMetrics().horizontalAdvance(label->text());
    // The size hint also counts the box or circle beside the text, which the font metrics alone
    // would miss.
    if (qobject_cast<QCheckBox*>(widget) != nullptr || qobject_cast<QRadioButton*>(widget))
        return widget->sizeHint().width();
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QString text = button->text();
        // An ampersand marks the shortcut letter and is not drawn, so "&Start" is measured as
        // "Start". The 6 pixels added below leave room around the text.
        text.remove('&');
        return text.isEmpty() ? 0 : button->fontMetrics().horizontalAdvance(text) + 6;
    }
    // The title needs 16 pixels beyond its own text: one that is 80 wide asks for a frame of 96.
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->fontMetrics().horizontalAdvance(group->title()) + 16;
    return 0;
}

// Names a control in failure messages by its object name, followed by its quoted text if it is a
// button or a label.
QString Describe(QWidget* widget) {
    QString text = widget->objectName();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        text += " \"" + button->text() + '"';
    if (auto* label = qobject_cast<QLabel*>(widget))
        text += " \"" + label->text() + '"';
    return text;
}

class LayoutTest : public ::testing::TestWithParam<std::tuple<LayoutCase, Language>> {};

TEST_P(LayoutTest, ControlsFitTheirTextsAndDoNotOverlap) {
    const auto& [dialogCase, language] = GetParam();
    qttest::Application();
    LocaleGuard locale(language.locale);
    TemplateDialog dialog(dialogCase.dialog(), nullptr);
    dialog.show();
    // Only direct children have their geometry in the dialog's coordinates. The inner parts of a
    // control are placed relative to that control, so comparing them here would be meaningless.
    const QList<QWidget*> controls = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // With no controls the loop below would check nothing and the test would pass.
    ASSERT_FALSE(controls.isEmpty());
    for (QWidget* control : controls) {
        SCOPED_TRACE(Describe(control).toStdString());
        EXPECT_TRUE(dialog.rect().contains(control->geometry()));
        EXPECT_LE(NeededWidth(control), control->width());
        // Frames have been checked for their place and width by now; only the overlap check leaves
        // them out, on both sides of the comparison.
        if (qobject_cast<QGroupBox*>(control) != nullptr)
            continue; // a frame around others
        for (QWidget* other : controls) {
            if (other != control && qobject_cast<QGroupBox*>(other) == nullptr) {
                // Controls that merely touch pass: one at x 10 with width 20 covers 10 to 29, so a
                // neighbour may start at 30. An overlapping pair is reported twice, once from each
                // side.
                EXPECT_FALSE(control->geometry().intersects(other->geometry()))
                    << "overlaps " << Describe(other).toStdString();
            }
        }
    }
}

// Eight dialogs in two languages make 16 tests, so a new row in either table is covered without
// further code.
INSTANTIATE_TEST_SUITE_P(Dialogs, LayoutTest,
                         ::testing::Combine(::testing::ValuesIn(kDialogs),
                                            ::testing::ValuesIn(kLanguages)),
                         [](const auto& testCase) {
                             // Gives names such as TovinMainEnglish. GoogleTest wants them unique
                             // and made of letters, digits and underscores, so the names in both
                             // tables must keep to that.
                             return std::string(std::get<0>(testCase.param).name) +
                                    std::get<1>(testCase.param).name;
                         });

} // namespace
