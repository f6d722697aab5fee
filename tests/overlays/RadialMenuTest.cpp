/*
 * Checks the radial menu of the floating recording overlay at three levels. RadialMenuGeometry
 * supplies the angles, radii, item centres and labels. FloatingRecordViewModel keeps the chosen
 * item ids as a JSON array in user defaults and wraps them with the stop entry first and
 * record-and-transcribe last. FloatingRecordView provides the hit regions, the hover label and the
 * drawn region. The fixture gives each test fresh defaults and a store in a temporary directory.
 * Item lists reach the model after a delay, so tests wait for the expected count before checking.
 */
#include "overlays/FloatingRecordView.h"
#include "overlays/FloatingRecordViewModel.h"
#include "overlays/RadialMenuGeometry.h"

#include "ai/HardCodedItem.h"
#include "ai/IntelligenceViewModel.h"
#include "ai/PostProcess.h"
#include "core/UserDefaults.h"
#include "core/store/PersistenceController.h"

#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A menu with the stop entry first, n numbered items, and the record-and-transcribe entry last,
// the same shape itemsWithStop gives.
std::vector<PickerItemWrapper> menuWith(int n)
{
    std::vector<PickerItemWrapper> items{PickerItemWrapper::stop()};
    for (int i = 0; i < n; ++i)
        items.push_back({QStringLiteral("item%1").arg(i), QStringLiteral("Item %1").arg(i), QString(), false});
    items.push_back(PickerItemWrapper::recordAndTranscribe());
    return items;
}

TEST(RadialMenuGeometryTest, AnglesSpreadTheItemsOverBothHalves)
{
    // The first n / 2 items, rounded down, share 0-180 degrees at steps of 180 / (k + 1), and the
    // rest share 180-360 degrees the same way; for example, n = 5 puts two items at 60 and 120 and
    // three at 225, 270 and 315.
    const std::vector<std::vector<double>> expected = {
        {270},
        {90, 270},
        {90, 240, 300},
        {60, 120, 240, 300},
        {60, 120, 225, 270, 315},
        {45, 90, 135, 225, 270, 315},
        {45, 90, 135, 216, 252, 288, 324},
        {36, 72, 108, 144, 216, 252, 288, 324},
        {36, 72, 108, 144, 210, 240, 270, 300, 330},
    };
    for (int n = 1; n <= 9; ++n) {
        const auto items = menuWith(n);
        std::vector<double> angles;
        for (size_t i = 1; i + 1 < items.size(); ++i)
            angles.push_back(std::round(RadialMenuGeometry::angle(items, items[i]) * 1e9) / 1e9);
        EXPECT_EQ(angles, expected[size_t(n - 1)]) << n;
        EXPECT_EQ(RadialMenuGeometry::angle(items, items.front()), 0);
        EXPECT_EQ(RadialMenuGeometry::angle(items, items.back()), 180);
    }
    const auto none = menuWith(0);
    // An item that is not in the list gets angle 0, the same as stop.
    EXPECT_EQ(RadialMenuGeometry::angle(none, {QStringLiteral("other"), QString(), QString(), false}), 0);

    // Item centres sit on a ring of radius 34 around (56, 56): angle 0 lands at x 56 + 34 = 90 and
    // angle 180 at 56 - 34 = 22. At size 40, the centre 20 and the x of 18 imply a radius of -2.
    EXPECT_EQ(RadialMenuGeometry::ringRadius(112), 34);
    EXPECT_EQ(RadialMenuGeometry::centreRadius(112), 12);
    const QPointF stop = RadialMenuGeometry::itemCentre(112, 0);
    const QPointF voice = RadialMenuGeometry::itemCentre(112, 180);
    EXPECT_NEAR(stop.x(), 90, 1e-9);
    EXPECT_NEAR(stop.y(), 56, 1e-9);
    EXPECT_NEAR(voice.x(), 22, 1e-9);
    EXPECT_NEAR(voice.y(), 56, 1e-9);
    // Below 44 the ring radius is negative: the item lands on the opposite side.
    EXPECT_NEAR(RadialMenuGeometry::itemCentre(40, 0).x(), 18, 1e-9);

    // Stop has its own fixed symbol; other items show the title's first two letters in capitals,
    // even when the third field is set.
    EXPECT_EQ(RadialMenuGeometry::label(PickerItemWrapper::stop()), QStringLiteral(u"\u274C"));
    EXPECT_EQ(RadialMenuGeometry::label({QStringLiteral("x"), QStringLiteral("abc"), QString(), false}),
              QStringLiteral("AB"));
    EXPECT_EQ(RadialMenuGeometry::label({QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("zz"), false}),
              QStringLiteral("AB"));
}

class RadialMenuTest : public ::testing::Test {
protected:
    // Built-in defaults are registered and stored values cleared, so each test starts from the
    // defaults; the store file lives in the temporary directory.
    void SetUp() override
    {
        defaults.registerDefaults(UserDefaults::builtInDefaults());
        defaults.clear();
        persistence = std::make_unique<PersistenceController>(dir.filePath(QStringLiteral("Persistence.sqlite")));
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), defaults);
    }

    QStringList ids(const FloatingRecordViewModel &model) const
    {
        QStringList list;
        for (const PickerItemWrapper &item : model.itemsWithStop())
            list << item.id;
        return list;
    }

    // Declared before persistence and catalogue, so those are destroyed first and the temporary
    // directory outlives the store file.
    QTemporaryDir dir;
    UserDefaults defaults{QStringLiteral("OrdellaTest"), QStringLiteral("RadialMenuTest")};
    std::unique_ptr<PersistenceController> persistence;
    std::unique_ptr<IntelligenceViewModel> catalogue;
};

TEST_F(RadialMenuTest, TheDefaultChoiceArrivesAndTogglesChangeIt)
{
    FloatingRecordViewModel model(*catalogue, defaults);
    // Stored "[]": the default nine come 0.2 s after creation.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.itemsWithStop().size() == 11; }, 2000));
    QStringList expected{PickerItemWrapper::kStopId};
    expected << FloatingRecordViewModel::defaultItemIDs() << PickerItemWrapper::kRecordAndTranscribeId;
    EXPECT_EQ(ids(model), expected);
    EXPECT_EQ(model.itemsWithStop()[1].emoji, QStringLiteral(u"\U0001F4AC"));

    const QString lower = itemId(PostProcess::lowercaseAll);
    // Toggling an id off removes its entry. Toggling it back on appends it after the other AI
    // items, at index 9 just before record-and-transcribe, and the stored array then ends with it.
    model.toggleItem(lower); // off
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.itemsWithStop().size() == 10; }, 1000));
    EXPECT_FALSE(ids(model).contains(lower));
    model.toggleItem(lower); // on again, now last among the AI items
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.itemsWithStop().size() == 11; }, 1000));
    EXPECT_EQ(ids(model).at(9), lower);
    EXPECT_TRUE(defaults.stringValue(FloatingRecordViewModel::kSelectedItemIDsKey)
                    .endsWith(QStringLiteral("\"%1\"]").arg(lower)));

    // A stored id twice: two entries; toggled, both go. Unknown ids are skipped but kept.
    defaults.setValue(FloatingRecordViewModel::kSelectedItemIDsKey,
                      QStringLiteral("[\"%1\",\"gone\",\"%1\"]").arg(lower));
    // A duplicated id yields two entries, and one toggle removes both; the unknown id gone is
    // never shown but stays in the persisted list.
    model.refreshItems();
    EXPECT_EQ(ids(model),
              (QStringList{PickerItemWrapper::kStopId, lower, lower, PickerItemWrapper::kRecordAndTranscribeId}));
    model.toggleItem(lower);
    EXPECT_EQ(model.persistedIDs(), QStringList{QStringLiteral("gone")});
}

TEST_F(RadialMenuTest, EnsureDefaultSelectionKeepsARealChoice)
{
    struct Case {
        const char *stored;
        bool replaced;
    };
    // The default selection replaces an empty array, an array holding only stop, or text that is
    // not JSON; any other id, even the unknown a, counts as a real choice.
    const Case cases[] = {{"[]", true},
                          {"[\"__STOP__\"]", true},
                          {"not json", true},
                          {"[\"__STOP__\",\"a\"]", false},
                          {"[\"a\"]", false}};
    FloatingRecordViewModel model(*catalogue, defaults);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        defaults.setValue(FloatingRecordViewModel::kSelectedItemIDsKey, QString::fromLatin1(c.stored));
        model.ensureDefaultSelection();
        EXPECT_EQ(model.persistedIDs() == FloatingRecordViewModel::defaultItemIDs(), c.replaced);
    }
    // Without ensureDefaultSelection, unparseable text gives no AI entries, only stop and
    // record-and-transcribe.
    defaults.setValue(FloatingRecordViewModel::kSelectedItemIDsKey, QStringLiteral("not json"));
    model.refreshItems();
    EXPECT_EQ(ids(model), (QStringList{PickerItemWrapper::kStopId, PickerItemWrapper::kRecordAndTranscribeId}));
}

TEST_F(RadialMenuTest, EachItemTakesTheClicksOnItsOwnCircle)
{
    FloatingRecordViewModel model(*catalogue, defaults);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.itemsWithStop().size() == 11; }, 2000));
    QStringList journal;
    RadialMenuActions actions;
    actions.cancelRecordingAndProcessing = [&] { journal << QStringLiteral("cancel"); };
    actions.activateRecordAndTranscribeShortcut = [&] { journal << QStringLiteral("voice"); };
    actions.activateSessionShortcut = [&](const QString &id) { journal << id; };
    actions.endRecordingThroughActiveShortcut = [&] { journal << QStringLiteral("end"); };
    FloatingRecordView view(model, actions, 112);
    view.resize(112, 112);

    // There are twelve regions: one per entry, plus the centre circle last. Stop has radius 10 at
    // x 90, record-and-transcribe has radius 22 at x 22, and the centre has radius 12.
    const auto regions = view.hitRegions();
    ASSERT_EQ(regions.size(), 12u);
    EXPECT_EQ(regions.front().id, QStringLiteral("radial-__STOP__"));
    EXPECT_NEAR(regions.front().center.x(), 90, 1e-9);
    EXPECT_EQ(regions.front().radius, 10);
    EXPECT_EQ(regions.at(10).id, QStringLiteral("radial-recordAndTranscribe"));
    EXPECT_NEAR(regions.at(10).center.x(), 22, 1e-9);
    EXPECT_EQ(regions.at(10).radius, 22);
    EXPECT_EQ(regions.back().id, QStringLiteral("radial-center-circle"));
    EXPECT_EQ(regions.back().radius, 12);

    // Firing every region in order shows the wiring. Stop cancels. Each AI item passes its id to
    // the session shortcut and then ends the recording. Record-and-transcribe activates its
    // shortcut and ends, and the centre ends.
    for (const auto &region : regions)
        region.action();
    QStringList expected{QStringLiteral("cancel")};
    for (const QString &id : FloatingRecordViewModel::defaultItemIDs())
        expected << id << QStringLiteral("end");
    expected << QStringLiteral("voice") << QStringLiteral("end") << QStringLiteral("end");
    EXPECT_EQ(journal, expected);

    // The settings preview: items do nothing, the centre still ends the recording.
    journal.clear();
    FloatingRecordView preview(model, actions, 112, true);
    for (const auto &region : preview.hitRegions())
        region.action();
    EXPECT_EQ(journal, QStringList{QStringLiteral("end")});

    // Hovering an entry shows its title at the centre, in gray.
    const QPointF voice = view.centreOf(model.itemsWithStop().back());
    QMouseEvent move(QEvent::MouseMove, voice, view.mapToGlobal(voice), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    EXPECT_EQ(view.hoveredItemId(), PickerItemWrapper::kRecordAndTranscribeId);
    ASSERT_FALSE(view.hoverLabelFrame().isEmpty());
    EXPECT_TRUE(view.drawnRegion().contains(QPoint(56, 56)));
    QImage image(112, 112, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    view.render(&image);
    const QColor centre = image.pixelColor(47, 50);
    EXPECT_GT(centre.alpha(), 100);
    EXPECT_LT(std::abs(centre.red() - centre.blue()), 30); // gray, not the brand colour
    EXPECT_EQ(view.itemAt(QPointF(56, 56)), std::nullopt);
}

// The drawn region a view keeps from frame to frame is the one a view made afresh would draw, after the
// hover or the list of entries changed.
TEST_F(RadialMenuTest, TheDrawnRegionFollowsTheHoverAndTheEntries)
{
    FloatingRecordViewModel model(*catalogue, defaults);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.itemsWithStop().size() == 11; }, 2000));
    FloatingRecordView view(model, {}, 112);
    // Builds a new view over the same model with the given hover, as the reference the kept view
    // must match.
    const auto fresh = [&](std::optional<QString> hovered) {
        FloatingRecordView other(model, {}, 112);
        other.setHoveredItemId(std::move(hovered));
        return other.drawnRegion();
    };
    const QRegion resting = view.drawnRegion();
    EXPECT_FALSE(resting.contains(QPoint(56, 56)));

    view.setHoveredItemId(PickerItemWrapper::kRecordAndTranscribeId);
    EXPECT_TRUE(view.drawnRegion().contains(QPoint(56, 56)));
    EXPECT_EQ(view.drawnRegion(), fresh(PickerItemWrapper::kRecordAndTranscribeId));
    view.setHoveredItemId(std::nullopt);
    EXPECT_EQ(view.drawnRegion(), resting);

    // Every AI entry but the first off: the circles left are the stop, the first entry and voice to text.
    const QStringList chosen = model.persistedIDs();
    for (const QString &id : chosen.mid(1))
        model.toggleItem(id);
    // The kept view must pick up the shorter list by itself, without being rebuilt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.itemsWithStop().size() == 3; }, 2000));
    EXPECT_NE(view.drawnRegion(), resting);
    EXPECT_EQ(view.drawnRegion(), fresh(std::nullopt));
}

} // namespace
