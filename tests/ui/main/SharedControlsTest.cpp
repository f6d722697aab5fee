/*
 * Tests three small shared widgets: the language picker, a button with separate left and right
 * click actions, and the clipboard popover. The language tests look entries up in the
 * AppConstants::languages() table by code. They then check both the static
 * offeredLanguages(selected, excluded) list and the combo box that a LanguagePickerView builds
 * from it. The button test shows a real window and sends press and release events. The popover
 * test finds its labels by object name and by text.
 */
#include "core/AppConstants.h"
#include "ui/main/ClipboardPopoverView.h"
#include "ui/main/LanguagePickerView.h"
#include "ui/main/RightClickableButton.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Returns the first table entry whose code matches. If none matches, it returns a
// default-constructed value, which callers detect through an empty code (see the ASSERT_FALSE in
// the first test).
LocalizedLanguage byCode(const QString &code)
{
    for (const LocalizedLanguage &language : AppConstants::languages()) {
        if (language.code == code)
            return language;
    }
    return {};
}

// Keeps every table entry with a non-empty code. The placeholder is the entry without one; the
// second test shows it sits last in the table.
QList<LocalizedLanguage> tableLanguagesWithCode()
{
    QList<LocalizedLanguage> result;
    for (const LocalizedLanguage &language : AppConstants::languages()) {
        if (!language.code.isEmpty())
            result.append(language);
    }
    return result;
}

TEST(LanguagePickerViewTest, ExcludingEveryOtherLanguageOffersOnlyTheSelectedOne)
{
    const LocalizedLanguage german = byCode(QStringLiteral("de"));
    ASSERT_FALSE(german.code.isEmpty());
    // Every coded language is passed as excluded, the selected one included, yet German is still
    // offered: the selection survives its own exclusion.
    const QList<LocalizedLanguage> offered = LanguagePickerView::offeredLanguages(german, tableLanguagesWithCode());
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().code, QStringLiteral("de"));
}

TEST(LanguagePickerViewTest, PlaceholderSelectionOffersEverythingSortedThenThePlaceholder)
{
    const LocalizedLanguage placeholder = AppConstants::languages().last();
    ASSERT_TRUE(placeholder.code.isEmpty());
    // Only English is excluded here, yet the expected size is every coded language plus one. With
    // the placeholder selected, the exclusion list removes nothing.
    const QList<LocalizedLanguage> offered =
        LanguagePickerView::offeredLanguages(placeholder, {byCode(QStringLiteral("en"))});
    ASSERT_EQ(offered.size(), tableLanguagesWithCode().size() + 1);
    EXPECT_TRUE(offered.last().code.isEmpty());
    // Checks consecutive pairs up to the entry before the placeholder, which is left out of the
    // ordering. With five entries it compares (0,1), (1,2) and (2,3).
    for (qsizetype i = 1; i + 1 < offered.size(); ++i)
        EXPECT_LE(offered.at(i - 1).localized, offered.at(i).localized) << i;

    LanguagePickerView picker(placeholder, {});
    EXPECT_EQ(picker.comboBox()->count(), offered.size());
    // A picker built on the placeholder selects the final row, whose text is empty.
    EXPECT_EQ(picker.comboBox()->currentIndex(), picker.comboBox()->count() - 1);
    EXPECT_TRUE(picker.comboBox()->currentText().isEmpty());
}

TEST(LanguagePickerViewTest, LanguagesAreTheSameByCodeWhateverTheirNames)
{
    // Same code as English but three different name fields. The checks below only pass if
    // languages compare equal by code.
    LocalizedLanguage renamedEnglish{QStringLiteral("en"), QStringLiteral("x"), QStringLiteral("y"),
                                     QStringLiteral("z")};
    const QList<LocalizedLanguage> offered =
        LanguagePickerView::offeredLanguages(byCode(QStringLiteral("de")), {renamedEnglish});
    EXPECT_FALSE(offered.contains(byCode(QStringLiteral("en"))));
    EXPECT_TRUE(offered.contains(byCode(QStringLiteral("de"))));

    LanguagePickerView picker(renamedEnglish, {});
    // The choice text comes from the table, not the value's own names.
    EXPECT_EQ(picker.comboBox()->currentText(), byCode(QStringLiteral("en")).displayName());
}

TEST(LanguagePickerViewTest, LabelIsHiddenWhenEmptyAndChoosingEmitsTheLanguage)
{
    LanguagePickerView unlabeled(byCode(QStringLiteral("en")), {});
    EXPECT_TRUE(unlabeled.labelView()->isHidden());
    LanguagePickerView labeled(byCode(QStringLiteral("en")), {}, QStringLiteral("Language"));
    EXPECT_FALSE(labeled.labelView()->isHidden());
    EXPECT_TRUE(labeled.labelView()->font().bold());
    // The combo box never grows wider than the picker's published cap.
    EXPECT_LE(labeled.comboBox()->maximumWidth(), LanguagePickerView::kMaximumWidth);

    QSignalSpy chosen(&labeled, &LanguagePickerView::selectedLanguageChanged);
    // Items carry the language code as their data, so the German row is found by code, not by its
    // visible name.
    const int german = labeled.comboBox()->findData(QStringLiteral("de"));
    ASSERT_GE(german, 0);
    // Emitting activated directly stands in for a user choice without moving the combo's index.
    // The currentData check below therefore shows that the picker's own handler sets the index.
    emit labeled.comboBox()->activated(german);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(labeled.selectedLanguage().code, QStringLiteral("de"));
    EXPECT_EQ(labeled.comboBox()->currentData().toString(), QStringLiteral("de"));
}

TEST(RightClickableButtonTest, EachButtonRunsOnlyItsOwnActionOnRelease)
{
    int left = 0;
    int right = 0;
    // The first callable is the left-button action, the second the right-button action.
    RightClickableButton button(
        QStringLiteral("Run"), [&] { ++left; }, [&] { ++right; });
    button.resize(80, 30);
    button.show();
    // Mouse events are only delivered reliably once the window is exposed, so the test stops here
    // if it never is.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QTest::mousePress(&button, Qt::RightButton);
    EXPECT_EQ(right, 0); // pressing alone runs nothing
    QTest::mouseRelease(&button, Qt::RightButton);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);

    // mouseClick is a press followed by a release, so the left action runs exactly once.
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(right, 1);
}

TEST(ClipboardPopoverViewTest, ShowsTheCopiedTextInBoldInAFixedBox)
{
    // 500 characters is far more than fits in a 320 by 60 box. Equal minimum and maximum sizes
    // show the label keeps that box whatever the length.
    const QString longText(500, QLatin1Char('w'));
    ClipboardPopoverView popover(longText);
    EXPECT_EQ(popover.text(), longText);
    auto *copied = popover.findChild<QLabel *>(QStringLiteral("copiedText"));
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->font().bold());
    EXPECT_EQ(copied->minimumSize(), QSize(320, 60));
    EXPECT_EQ(copied->maximumSize(), QSize(320, 60));
    // The title has no object name, so every label is scanned for its text.
    bool titled = false;
    for (const QLabel *label : popover.findChildren<QLabel *>())
        titled = titled || label->text() == QStringLiteral("Copied to Clipboard:");
    EXPECT_TRUE(titled);
}

} // namespace
