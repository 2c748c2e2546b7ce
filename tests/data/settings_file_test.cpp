// "KERBONA.SET": loads of every size, the value rules, saves, and the faults that really happen.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "data/settingsfile.h"
#include "support.h"

namespace kerbona::data {
namespace {

using test::Bytes;
using test::concat;
using test::readBytes;
using test::repeat;
using test::writeBytes;

// The built-in values saved into a fresh record, as the file has always held them.
const Bytes kKnownBuiltIn =
    concat({{0x0A, 0x01, 0x01, 0x01, 0x01, 0x01, 0x06, 0x56, 0x65, 0x6E, 0x64, 0xE9, 0x67},
            repeat(0, 14)});
// The same from the table of settings, for the tests of what the file holds after a load or save.
const Bytes kBuiltIn = test::builtInSettingsImage();

// Builds a raw record without applying any value rule, so tests can store out-of-range settings.
// The name argument starts with its length byte and goes in at offset 6; it may be at most 21
// bytes, or the copy runs past the record. Bytes it does not cover stay zero.
Bytes recordBytes(std::uint8_t interval, std::uint8_t count, std::uint8_t start, std::uint8_t sound,
                  std::uint8_t hints, std::uint8_t background, const Bytes& name) {
    Bytes b(kSettingsRecSize, 0);
    const std::uint8_t head[] = {interval, count, start, sound, hints, background};
    std::copy(std::begin(head), std::end(head), b.begin());
    std::copy(name.begin(), name.end(), b.begin() + 6);
    return b;
}

// GoogleTest builds a new fixture object for each test, so both members start fresh: the record
// zeroed and the values in force at their built-in settings.
class SettingsFile : public test::DataDirTest {
protected:
    std::filesystem::path file() const { return path(kSettingsFileName); }
    // Holds the raw bytes between calls. A save writes the values in force into this record before
    // it goes to disk, so passing the same record again carries along old bytes such as the tail
    // of a longer name.
    SettingsRecord settings{};
    SettingsInForce inForce;
};

TEST_F(SettingsFile, TheBuiltInValuesSavedIntoAFreshRecordGiveTheKnownBytes) {
    // Other tests compare files with kBuiltIn, which comes from the settings table. Checking it
    // against the literal bytes here makes a changed table show up.
    EXPECT_EQ(kBuiltIn, kKnownBuiltIn);
    EXPECT_EQ(saveSettings(file(), settings, inForce), SaveResult::Saved);
    EXPECT_EQ(readBytes(file()), kKnownBuiltIn);
    // The save also updates the caller's record in memory, not just the file.
    auto held = encode(settings);
    EXPECT_EQ(Bytes(held.begin(), held.end()), kKnownBuiltIn);
    // Nothing but the settings file may remain, so a helper file used while creating it would have
    // to be gone by now.
    EXPECT_EQ(test::otherEntries(dir(), {kSettingsFileName}), std::vector<std::string>{});
}

TEST_F(SettingsFile, NoFileLeavesTheBuiltInValuesAndCreatesNothing) {
    EXPECT_EQ(loadSettings(file(), settings, inForce), LoadResult::NotOpened);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(inForce.removeInterval(), 10);
    EXPECT_EQ(inForce.defaultName(), "Vend\xC3\xA9g");
}

// A load is accepted when the size divided by the record size, rounded down, is exactly one. With
// 27-byte records that means 27 to 53 bytes: 26 gives zero, 54 gives two and 100 gives three, and
// all of these are refused.
TEST_F(SettingsFile, LoadsExactlyOneWholeRecordAndOtherwiseSavesTheValuesInForce) {
    const Bytes stored = recordBytes(3, 2, 0, 0, 1, 1, {3, 'E', 'v', 'a'});
    const Bytes tail = {0xDE, 0xAD, 0xBE, 0xEF};
    struct Case {
        std::size_t size;
        LoadResult result;
    };
    constexpr std::size_t n = kSettingsRecSize;
    for (Case c : {Case{0, LoadResult::SavedDefaults}, Case{1, LoadResult::SavedDefaults},
                   Case{n - 1, LoadResult::SavedDefaults}, Case{n, LoadResult::Loaded},
                   Case{n + 1, LoadResult::Loaded}, Case{2 * n - 1, LoadResult::Loaded},
                   Case{2 * n, LoadResult::SavedDefaults}, Case{3 * n, LoadResult::SavedDefaults},
                   Case{100, LoadResult::SavedDefaults}}) {
        SCOPED_TRACE(c.size);
        Bytes content = stored;
        // Padding comes first and the resize then cuts, so one path serves both short and long
        // sizes. The filler depends on the position, which makes moved trailing bytes visible.
        while (content.size() < c.size)
            content.push_back(tail[content.size() % tail.size()]);
        content.resize(c.size);
        writeBytes(file(), content);
        // Both are new for each size, so values loaded in one case cannot pass for built-in ones
        // in the next.
        SettingsRecord rec{};
        SettingsInForce values;

        EXPECT_EQ(loadSettings(file(), rec, values), c.result);

        Bytes after = readBytes(file());
        if (c.result == LoadResult::Loaded) {
            // An accepted load leaves the file as it was, including an incomplete second record.
            EXPECT_EQ(after, content);
            EXPECT_EQ(values.removeInterval(), 3);
            EXPECT_EQ(values.removeCount(), 2);
            EXPECT_EQ(values.defaultName(), "Eva");
            EXPECT_FALSE(values.soundOn());
        } else {
            // The built-in values over the first record; a longer file keeps the rest.
            ASSERT_EQ(after.size(), std::max(n, c.size));
            EXPECT_EQ(Bytes(after.begin(), after.begin() + n), kBuiltIn);
            if (c.size > n) {
                EXPECT_EQ(Bytes(after.begin() + n, after.end()),
                          Bytes(content.begin() + n, content.end()));
            }
            // The first record was readable with interval 3 in most refused sizes, but 10 shows
            // that nothing from it was taken over.
            EXPECT_EQ(values.removeInterval(), 10);
        }
    }
}

TEST_F(SettingsFile, StoredValuesPassThroughTheValueRules) {
    struct Case {
        Bytes record;
        int interval, count, start;
        bool sound, hints, background;
    };
    // Numbers are limited to their range: interval 0 becomes 1 and 200 becomes 10, count 9 becomes
    // 5, start mode 7 becomes 1. For the flags any non-zero byte, such as 2 or 255, means on. The
    // last row holds numbers already in range, which pass unchanged.
    const Case cases[] = {
        {recordBytes(0, 0, 0, 0, 0, 0, {0}), 1, 1, 0, false, false, false},
        {recordBytes(200, 9, 7, 2, 2, 2, {0}), 10, 5, 1, true, true, true},
        {recordBytes(9, 5, 1, 1, 0, 255, {0}), 9, 5, 1, true, false, true},
    };
    for (const Case& c : cases) {
        writeBytes(file(), c.record);
        SettingsRecord rec{};
        SettingsInForce values;
        // The background is on by default, so a stored "on" changes nothing and leaves this list
        // empty, while a stored 0 adds one false.
        std::vector<bool> backgroundCalls;
        values.onBackgroundChange = [&](bool on) { backgroundCalls.push_back(on); };

        ASSERT_EQ(loadSettings(file(), rec, values), LoadResult::Loaded);

        EXPECT_EQ(values.removeInterval(), c.interval);
        EXPECT_EQ(values.removeCount(), c.count);
        EXPECT_EQ(values.startMode(), c.start);
        EXPECT_EQ(values.soundOn(), c.sound);
        EXPECT_EQ(values.hintsOn(), c.hints);
        EXPECT_EQ(values.backgroundOn(), c.background);
        // The picture hides through the change rule only when the stored flag turns it off.
        EXPECT_EQ(backgroundCalls, c.background ? std::vector<bool>{} : std::vector<bool>{false});
    }
}

// Changes one setting per round and then compares all of them, so a value that lands in another
// setting's byte is caught as well.
TEST_F(SettingsFile, AValueOtherThanTheBuiltInOneOfEverySettingSurvivesASaveAndALoad) {
    for (const SettingRow& row : kSettingRows) {
        SCOPED_TRACE(int(row.setting));
        // The file from the previous round would otherwise be overwritten in place, and this save
        // would not start from nothing.
        std::filesystem::remove(file());
        SettingsRecord rec{};
        SettingsInForce values;
        // The number picked is the minimum, unless that is the built-in value, in which case it is
        // the maximum. The interval, built in as 10, is therefore saved as its minimum. A built-in
        // value here would prove nothing, since a setting lost on the way would still compare
        // equal.
        if (row.kind == SettingKind::Name)
            values.setText(row.setting, "Xy");
        else
            values.setValue(row.setting, row.builtIn == row.min ? row.max : row.min);
        ASSERT_EQ(saveSettings(file(), rec, values), SaveResult::Saved);

        SettingsRecord loadedRec{};
        SettingsInForce loaded;
        ASSERT_EQ(loadSettings(file(), loadedRec, loaded), LoadResult::Loaded);
        for (const SettingRow& other : kSettingRows) {
            if (other.kind == SettingKind::Name)
                EXPECT_EQ(loaded.text(other.setting), values.text(other.setting));
            else
                EXPECT_EQ(loaded.value(other.setting), values.value(other.setting));
        }
    }
}

TEST_F(SettingsFile, TheControlsAreSetInTheStatedOrder) {
    // Each stored value differs from its built-in one, so each setting really changes during the
    // load and reports itself.
    writeBytes(file(), recordBytes(4, 2, 0, 0, 0, 0, {1, 'Z'}));
    std::vector<Setting> order;
    inForce.onChange = [&](Setting s) { order.push_back(s); };
    ASSERT_EQ(loadSettings(file(), settings, inForce), LoadResult::Loaded);
    // This is not the order of the bytes in the record: the name is stored last but set first, and
    // the start mode is the third byte but set last.
    EXPECT_EQ(order, (std::vector<Setting>{Setting::DefaultName, Setting::RemoveInterval,
                                           Setting::RemoveCount, Setting::Sound, Setting::Hints,
                                           Setting::Background, Setting::StartMode}));
}

TEST_F(SettingsFile, ADamagedNameLengthReadsTwentyCharacters) {
    // The length byte and 20 letters fill the 21-byte name field to its end, so reading by the
    // stored length of 255 would leave the record.
    writeBytes(file(), recordBytes(1, 1, 1, 1, 1, 1, concat({{0xFF}, Bytes(20, 'n')})));
    ASSERT_EQ(loadSettings(file(), settings, inForce), LoadResult::Loaded);
    EXPECT_EQ(inForce.defaultName(), std::string(20, 'n'));
}

TEST_F(SettingsFile, AShorterNameSavedAfterALongerOneKeepsItsTailAndLoadsAlone) {
    inForce.setDefaultName(
        "Kov\xC3\xA1"
        "cs P\xC3\xA9ter");
    ASSERT_EQ(saveSettings(file(), settings, inForce), SaveResult::Saved);
    inForce.setDefaultName("\xC5\x90rs");  // Őrs
    // Must use the same record as the first save, because that is where the tail of the longer
    // name is kept.
    ASSERT_EQ(saveSettings(file(), settings, inForce), SaveResult::Saved);

    Bytes saved = readBytes(file());
    // Offset 6 is the length, 7 to 9 hold the new name, and 10 to 18 still hold the old name from
    // its fourth letter on.
    EXPECT_EQ(Bytes(saved.begin() + 6, saved.begin() + 19),
              (Bytes{3, 0xD5, 'r', 's', 0xE1, 'c', 's', ' ', 'P', 0xE9, 't', 'e', 'r'}));

    SettingsRecord rec{};
    SettingsInForce values;
    ASSERT_EQ(loadSettings(file(), rec, values), LoadResult::Loaded);
    EXPECT_EQ(values.defaultName(), "\xC5\x90rs");
    // A save after the load keeps the tail read from the file.
    values.setDefaultName("X");
    // Uses the record filled by the load, not the one from the earlier saves, so the tail can only
    // have come from the file.
    ASSERT_EQ(saveSettings(file(), rec, values), SaveResult::Saved);
    // "X" takes offset 7 and the length becomes 1, so offset 8 keeps the second letter of the
    // previous name.
    EXPECT_EQ(readBytes(file())[8], 'r');
}

TEST_F(SettingsFile, ASaveKeepsTheBytesAfterTheRecordAndTheFilesPermissions) {
    Bytes content = concat({recordBytes(1, 1, 1, 1, 1, 1, {0}), {9, 8, 7}});
    writeBytes(file(), content);
    ::chmod(file().c_str(), 0640);
    inForce.setRemoveCount(4);
    // No load came before this save, so the three extra bytes can survive only if the save leaves
    // that part of the file alone.
    ASSERT_EQ(saveSettings(file(), settings, inForce), SaveResult::Saved);
    Bytes after = readBytes(file());
    ASSERT_EQ(after.size(), kSettingsRecSize + 3);
    EXPECT_EQ(after[1], 4);
    EXPECT_EQ(Bytes(after.begin() + kSettingsRecSize, after.end()), (Bytes{9, 8, 7}));
    struct stat st {};
    ::stat(file().c_str(), &st);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(SettingsFile, AReadOnlyFileIsNeitherReadNorChanged) {
    const Bytes stored = recordBytes(2, 2, 0, 0, 0, 0, {1, 'R'});
    writeBytes(file(), stored);
    ::chmod(file().c_str(), 0444);
    // Gives the directory to the unprivileged user, so creating or replacing files there is
    // allowed and the refusal has to come from the file's own mode.
    test::chownToNobody(dir());
    // Root passes permission checks, so the load and save run as an ordinary user and hand back
    // their results as text.
    std::string report = test::asNobody([&] {
        SettingsRecord rec{};
        SettingsInForce values;
        LoadResult load = loadSettings(file(), rec, values);
        SaveResult save = saveSettings(file(), rec, values);
        return std::string(load == LoadResult::NotOpened ? "not opened" : "opened") + ", " +
               (save == SaveResult::CannotSave ? "cannot save" : "saved") + ", interval " +
               std::to_string(values.removeInterval());
    });
    // Mode 0444 would allow reading, yet the load reports that it did not open the file: it asks
    // for write access too. The interval stays 10 instead of the stored 2.
    EXPECT_EQ(report, "not opened, cannot save, interval 10");
    EXPECT_EQ(readBytes(file()), stored);
}

TEST_F(SettingsFile, AnUnwritableDirectoryWithoutTheFileCannotSave) {
    ::chmod(dir().c_str(), 0555);  // refuses its owner, and nobody when root made it
    std::string report = test::asNobody([&] {
        SettingsRecord rec{};
        SettingsInForce values;
        LoadResult load = loadSettings(file(), rec, values);
        SaveResult save = saveSettings(file(), rec, values);
        return std::string(load == LoadResult::NotOpened ? "not opened" : "opened") + ", " +
               (save == SaveResult::CannotSave ? "cannot save" : "saved");
    });
    // The load gives the same answer as for an absent file; the refusal shows up only when the
    // save tries to create one.
    EXPECT_EQ(report, "not opened, cannot save");
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(SettingsFile, AWritableFileInAnUnwritableDirectoryIsSavedInPlace) {
    // Five bytes are less than a record, so the load itself has to save the built-in values and
    // lengthen the file.
    writeBytes(file(), Bytes(5, 0xEE));
    // The user may write this file but may add nothing to the directory. A save that wrote a
    // second file and renamed it over this one would fail here.
    test::chownToNobody(file());
    ::chmod(dir().c_str(), 0555);
    std::string report = test::asNobody([&] {
        SettingsRecord rec{};
        SettingsInForce values;
        return std::to_string(static_cast<int>(loadSettings(file(), rec, values)));
    });
    EXPECT_EQ(report, std::to_string(static_cast<int>(LoadResult::SavedDefaults)));
    EXPECT_EQ(readBytes(file()), kBuiltIn);
}

TEST_F(SettingsFile, AFullDiskIsReportedWithTheSystemsText) {
    // The first callback puts a record in place; the second saves over it and then tries again
    // with the file gone. Results are joined into one text, which is also how a skip is reported.
    std::string report = test::onFullDisk(
        dir(),
        [&](const std::filesystem::path&) {
            writeBytes(file(), recordBytes(5, 5, 0, 0, 0, 0, {0}));
        },
        [&] {
            SettingsRecord rec{};
            SettingsInForce values;
            // The existing record is overwritten in place: no new block is needed.
            std::string existing = test::outcome([&] { saveSettings(file(), rec, values); });
            std::filesystem::remove(file());
            // Has to follow the removal and come before the save, or the freed blocks would give
            // the new file the space it needs.
            test::fillUp(dir());  // the removed file's blocks are free again
            std::string missing = test::outcome([&] { saveSettings(file(), rec, values); });
            // The settings file is not among the names left out of the count, so 0 means that the
            // failed save left neither a partial file nor a helper file.
            return existing + " | " + missing + " | " +
                   std::to_string(test::otherEntries(dir(), {"filler", "filler2"}).size());
        });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (report.rfind("skip:", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "ok | IoError: No space left on device | 0");
}

TEST_F(SettingsFile, InjectedWriteAndSyncFailuresRaiseTheirText) {
    writeBytes(file(), kBuiltIn);
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything; each fault is
        // fixed in its own code.
        void (*inject)(FileOps&);
        const char* expected;
    };
    const Case cases[] = {
        {"write",
         [](FileOps& o) {
             o.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         },
         "IoError: Input/output error"},
        {"sync",
         [](FileOps& o) {
             o.fdatasync = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         "IoError: Input/output error"},
        {"read",
         [](FileOps& o) {
             o.read = [](int, void*, size_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         },
         "IoError: Input/output error"},
        {"short write",
         [](FileOps& o) {
             // Returns 0 without touching errno. A write that makes no progress has to be treated
             // as a full disk, because repeating it could go on forever.
             o.pwrite = [](int, const void*, size_t, off_t) -> ssize_t { return 0; };
         },
         "IoError: No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One object per case, alive until the load or save below has finished.
        test::InjectedFaults faults;
        c.inject(faults.ops());
        EXPECT_EQ(test::outcome([&] {
                      // Only a load reads through the replaced call, so the read fault is tried
                      // there and the others on a save.
                      if (std::string(c.name) == "read") {
                          loadSettings(file(), settings, inForce);
                      } else {
                          saveSettings(file(), settings, inForce);
                      }
                  }),
                  c.expected);
    }
    // The failing sync comes after a real write, but that write puts built-in values over the same
    // built-in bytes, so the file must match in all four cases.
    EXPECT_EQ(readBytes(file()), kBuiltIn);
}

TEST_F(SettingsFile, AFileThatVanishedAfterTheLoadIsCreatedWholeOnSave) {
    // The 18 letters after the two-letter name lie beyond its length. They are not part of the
    // name, but they make the old tail recognisable later.
    writeBytes(file(), recordBytes(6, 3, 0, 1, 1, 1, concat({{2, 'A', 'b'}, Bytes(18, 'q')})));
    ASSERT_EQ(loadSettings(file(), settings, inForce), LoadResult::Loaded);
    std::filesystem::remove(file());

    // The record still in memory supplies all 27 bytes, so the new file also gets the tail that
    // the name in force does not contain.
    ASSERT_EQ(saveSettings(file(), settings, inForce), SaveResult::Saved);

    Bytes after = readBytes(file());
    ASSERT_EQ(after.size(), kSettingsRecSize);
    EXPECT_EQ(after[0], 6);
    EXPECT_EQ(Bytes(after.begin() + 6, after.begin() + 12), (Bytes{2, 'A', 'b', 'q', 'q', 'q'}));
    EXPECT_EQ(test::otherEntries(dir(), {kSettingsFileName}), std::vector<std::string>{});
}

TEST_F(SettingsFile, APipeSocketOrDeviceInItsPlaceIsNeverReadNorWritten) {
    // Each entry kind gets its turn under the settings file's name, which is cleared first because
    // the previous one still holds it.
    for (const test::NotAFile& c : test::notRegularFiles("/dev/full")) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file());
        c.make(file());
        // Opening or reading a pipe can block for good. In a child process the alarm can end the
        // attempt without stopping the whole test run.
        std::string report = test::inChild([&] {
            ::alarm(10);  // a read that waits for a writer ends the child
            SettingsRecord rec{};
            SettingsInForce values;
            std::string load;
            // The text "ok" means that neither call threw: an entry of the wrong kind is an
            // ordinary refusal, not an IoError. The load and save results are gathered separately
            // in the captured string.
            std::string save = test::outcome([&] {
                load = loadSettings(file(), rec, values) == LoadResult::NotOpened ? "not opened"
                                                                                  : "opened";
                values.setRemoveCount(4);
                load += saveSettings(file(), rec, values) == SaveResult::CannotSave
                            ? ", cannot save"
                            : ", saved";
            });
            return load + ", " + save + ", interval " + std::to_string(values.removeInterval());
        });
        EXPECT_EQ(report, "not opened, cannot save, ok, interval 10");
        // The entry must still be of its own kind, so the save did not put a regular file in its
        // place.
        EXPECT_EQ(std::filesystem::status(file()).type(), c.type);
        EXPECT_EQ(test::otherEntries(dir(), {kSettingsFileName}), std::vector<std::string>{});
    }
}

// A relative target is resolved from the folder that holds the link. A target in an existing
// folder can be created; one in an absent folder cannot, and neither can a link that names itself,
// since following it does not end.
TEST_F(SettingsFile, ADanglingLinkStaysALinkAndASaveCreatesTheFileWhereItLeads) {
    struct Case {
        const char* name;
        std::string to;
        bool saved;
    };
    const Case cases[] = {
        {"beside", "prefs.bin", true},
        {"in a folder", "sub/prefs.bin", true},
        {"into a missing folder", "gone/prefs.bin", false},
        {"a loop", kSettingsFileName, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the link and whatever the previous case created, then sets up "sub" again. The
        // folder "gone" is deliberately not made.
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(dir() / "sub");
        std::filesystem::create_symlink(c.to, file());
        SettingsRecord rec{};
        SettingsInForce values;
        // At start it counts as no file: nothing is created.
        EXPECT_EQ(loadSettings(file(), rec, values), LoadResult::NotOpened);
        EXPECT_EQ(test::otherEntries(dir(), {kSettingsFileName, "sub"}),
                  std::vector<std::string>{});
        EXPECT_TRUE(test::otherEntries(dir() / "sub", {}).empty());

        EXPECT_EQ(saveSettings(file(), rec, values),
                  c.saved ? SaveResult::Saved : SaveResult::CannotSave);
        // The link must survive with its old target, so a save may not rename a new file over it.
        EXPECT_TRUE(std::filesystem::is_symlink(file()));
        EXPECT_EQ(std::filesystem::read_symlink(file()), c.to);
        if (c.saved) {
            // Reads the target by its own path instead of through the link, which proves where the
            // bytes went.
            EXPECT_EQ(readBytes(path(c.to)), kBuiltIn);
        }
        // Empty when nothing should have been created; the two checks below then allow no extra
        // name.
        const std::filesystem::path made = c.saved ? c.to : "";
        // The new file is expected here only if its path has no folder part: "prefs.bin" is
        // allowed in this directory, while for "sub/prefs.bin" the allowed name is empty and the
        // check of "sub" covers it.
        EXPECT_EQ(test::otherEntries(dir(), {kSettingsFileName, "sub",
                                             made.parent_path().empty() ? made.string() : ""}),
                  std::vector<std::string>{});
        EXPECT_EQ(test::otherEntries(dir() / "sub", {made.filename().string()}),
                  std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kerbona::data
