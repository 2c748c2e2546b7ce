// The live settings: the value rules, the setters, the background rule and the name limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/settingsinforce.h"

namespace kerbona::data {
namespace {

// Typed text counts as a number only if the whole of it is an optional sign and digits; anything
// else takes the lower limit. So "3x" and " 3" give 1, not 3, while "+3" gives 3 and "007" gives
// 7. The result is then limited per box: 7 stays 7 for the interval but becomes 5 for the count.
// Digits beyond the range of an integer must end at the limit on their side, not wrap round.
TEST(SettingsValueRules, NumberBoxTextReadsWithinItsRange) {
    struct Case {
        const char* text;
        int interval;  // 1..10
        int count;     // 1..5
    };
    const Case cases[] = {
        {"0", 1, 1},
        {"12", 10, 5},
        {"", 1, 1},
        {"abc", 1, 1},
        {"7", 7, 5},
        {"+3", 3, 3},
        {"-2", 1, 1},
        {"3x", 1, 1},
        {" 3", 1, 1},
        {"+", 1, 1},
        {"-", 1, 1},
        {"--2", 1, 1},
        {"007", 7, 5},
        {"99999999999999999999999", 10, 5},
        {"-99999999999999999999", 1, 1},
        {"1.5", 1, 1},
    };
    for (const Case& c : cases) {
        SettingsInForce s;
        s.setRemoveIntervalText(c.text);
        s.setRemoveCountText(c.text);
        EXPECT_EQ(s.removeInterval(), c.interval) << '"' << c.text << '"';
        EXPECT_EQ(s.removeCount(), c.count) << '"' << c.text << '"';
        EXPECT_EQ(s.removeIntervalText(), c.text);  // the box keeps what was typed
    }
}

// The values are written out here instead of read from kSettingRows, so a change to the table has
// to be made on purpose in both places.
TEST(SettingsValueRules, BuiltInValues) {
    SettingsInForce s;
    EXPECT_EQ(s.removeInterval(), 10);
    EXPECT_EQ(s.removeCount(), 1);
    EXPECT_EQ(s.startMode(), 1);
    EXPECT_TRUE(s.hintsOn());
    EXPECT_TRUE(s.soundOn());
    EXPECT_TRUE(s.backgroundOn());
    EXPECT_EQ(s.defaultName(), "Vendég");
}

// A value of a row that is not its built-in one: the other end of its range, or another name.
void setOtherThanBuiltIn(SettingsInForce& s, const SettingRow& row) {
    // Names have no range, so they take a fixed text. The remove count, built in as 1 at the
    // bottom of 1..5, becomes 5.
    if (row.kind == SettingKind::Name)
        s.setText(row.setting, "Xy");
    else
        s.setValue(row.setting, row.builtIn == row.min ? row.max : row.min);
}

TEST(SettingsValueRules, EveryRowsBuiltInValueHoldsAtFirstAndAfterTheDefaults) {
    SettingsInForce s;
    std::vector<Setting> told;
    s.onChange = [&](Setting w) { told.push_back(w); };
    // Runs twice, before any change and after the restore; the label tells which pass and which
    // row failed.
    auto expectBuiltIn = [&](const char* when) {
        for (const SettingRow& row : kSettingRows) {
            SCOPED_TRACE(testing::Message() << when << ", setting " << int(row.setting));
            if (row.kind == SettingKind::Name)
                EXPECT_EQ(s.text(row.setting), row.builtInName);
            else
                EXPECT_EQ(s.value(row.setting), row.builtIn);
        }
    };
    expectBuiltIn("at first");
    for (const SettingRow& row : kSettingRows)
        setOtherThanBuiltIn(s, row);
    // Without this check the second pass could succeed on values that had never left their
    // built-in state.
    ASSERT_EQ(told.size(), kSettingCount);  // each was really changed
    // Drops the changes made by the test itself, so the list below holds just those of the
    // restore.
    told.clear();
    s.restoreBuiltInValues();
    expectBuiltIn("after the defaults");
    // Compares with the shared constant first; the spelled-out list after it also catches a change
    // to the constant.
    EXPECT_EQ(told, (std::vector<Setting>(kDefaultsOrder.begin(), kDefaultsOrder.end())));
    // The order the defaults button sets its controls in.
    EXPECT_EQ(told, (std::vector<Setting>{Setting::RemoveCount, Setting::RemoveInterval,
                                          Setting::Hints, Setting::Sound, Setting::StartMode,
                                          Setting::DefaultName, Setting::Background}));
}

TEST(SettingsSetters, LimitTheValueAndReplaceTheText) {
    struct Case {
        int value;
        const char* intervalText;
        const char* countText;
    };
    const Case cases[] = {{0, "1", "1"}, {-5, "1", "1"},  {4, "4", "4"},
                          {7, "7", "5"}, {11, "10", "5"}, {1'000'000, "10", "5"}};
    for (const Case& c : cases) {
        SettingsInForce s;
        // Unreadable text already counts as 1, so for 0 and -5 the number doesn't change. The
        // setter must still replace the text, or the box would go on showing "junk".
        s.setRemoveIntervalText("junk");
        s.setRemoveCountText("junk");
        s.setRemoveInterval(c.value);
        s.setRemoveCount(c.value);
        EXPECT_EQ(s.removeIntervalText(), c.intervalText) << c.value;
        EXPECT_EQ(s.removeCountText(), c.countText) << c.value;
    }
}

// The mode has two states with the border between 0 and 1: 2 and 255 become 1, and -1 becomes 0.
TEST(SettingsSetters, StartModeOneOrMoreSelectsTheComputer) {
    struct Case {
        int value, mode;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{255, 1}, Case{-1, 0}}) {
        SettingsInForce s;
        s.setStartMode(c.value);
        EXPECT_EQ(s.startMode(), c.mode) << c.value;
    }
}

// The background is on at first, so the first call changes nothing, and neither does the repeated
// false. Four calls therefore give two notices, false and true.
TEST(SettingsBackgroundRule, RunsOnlyOnARealChange) {
    SettingsInForce s;
    std::vector<bool> seen;
    s.onBackgroundChange = [&](bool on) { seen.push_back(on); };
    s.setBackgroundOn(true);
    s.setBackgroundOn(false);
    s.setBackgroundOn(false);
    s.setBackgroundOn(true);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(s.backgroundOn());
}

TEST(SettingsChanges, EveryWriteThatChangesAValueIsTold) {
    SettingsInForce s;
    std::vector<Setting> told;
    s.onChange = [&](Setting w) { told.push_back(w); };
    // Each value differs from its built-in one, such as 3 against 10 and 2 against 1, so the five
    // writes give five notices in the order of the calls.
    s.setRemoveInterval(3);
    s.setRemoveCount(2);
    s.setHintsOn(false);
    s.setBackgroundOn(false);
    s.setDefaultName("Péter");
    EXPECT_EQ(told,
              (std::vector<Setting>{Setting::RemoveInterval, Setting::RemoveCount, Setting::Hints,
                                    Setting::Background, Setting::DefaultName}));
}

TEST(SettingsDefaultName, KeepsTheFirstTwentyCharactersNotBytes) {
    struct Case {
        std::string in, out;
    };
    const std::string twenty = "ÁÉÍÓÖŐÚÜŰáéíóöőúüűab";  // 20 characters, 38 bytes
    // A limit counted in bytes would cut the 38-byte text after ten characters. In the last case
    // ő, € and 😀 take 2, 3 and 4 bytes but count as one character each; with 18 more there are 21,
    // so one 'y' goes.
    const Case cases[] = {
        {"", ""},
        {"Anna", "Anna"},
        {twenty, twenty},
        {twenty + "c", twenty},
        {twenty + "ő", twenty},
        {std::string(25, 'x'), std::string(20, 'x')},
        {"ő€😀" + std::string(18, 'y'), "ő€😀" + std::string(17, 'y')},
    };
    for (const Case& c : cases) {
        SettingsInForce s;
        s.setDefaultName(c.in);
        EXPECT_EQ(s.defaultName(), c.out) << c.in;
    }
}

}  // namespace
}  // namespace kerbona::data
