// The best-results list: the default list, ranks, insertion, the table rows and the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "data/hitlist.h"
#include "support.h"

namespace kerbona::data {
namespace {

using test::Bytes;
using test::concat;
using test::imageOf;
using test::readBytes;
using test::repeat;
using test::writeBytes;

// Builds a list whose places hold the given scores in order. The other fields stay zero, and so do
// the scores of places not given. It writes by index without a check, so pass at most ten scores.
// The cast keeps the low 16 bits, enough for 65535.
BestResultList listOf(std::initializer_list<int> scores) {
    BestResultList list{};
    std::size_t i = 0;
    for (int s : scores)
        list[i++].score = static_cast<std::uint16_t>(s);
    return list;
}

// Gives all ten places the same name. The list comes in by value, so the caller's own copy stays
// as it was and the call can wrap listOf directly.
BestResultList withName(BestResultList list, const char* name) {
    for (BestResult& rec : list)
        writeName(rec.name, name);
    return list;
}

class HitListFile : public test::DataDirTest {
protected:
    std::filesystem::path file() const { return path(kHitListFileName); }
};

TEST(HitList, TheDefaultListHasItsExactBytes) {
    Bytes image = imageOf(defaultBestResults());
    ASSERT_EQ(image.size(), 280u);
    // One record is 28 bytes: a length byte (5), 20 name bytes of which "- - -" fills five, the
    // remove count 1, the interval 10, minutes and seconds 0, a reserved zero, then the score with
    // its low byte first: 0xE8 + 3 * 256 = 1000.
    const Bytes first = concat({{0x05, 0x2D, 0x20, 0x2D, 0x20, 0x2D},
                                repeat(0, 15),
                                {0x01, 0x0A, 0x00, 0x00},
                                {0},
                                {0xE8, 0x03}});
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 28), first);
    // The tenth record repeats the first except for its score, so the last two bytes are left out
    // here and compared by themselves: 0x64 is 100.
    EXPECT_EQ(Bytes(image.end() - 28, image.end() - 2), Bytes(first.begin(), first.end() - 2));
    EXPECT_EQ(Bytes(image.end() - 2, image.end()), (Bytes{0x64, 0x00}));
    for (std::size_t place = 1; place <= 10; ++place) {
        EXPECT_EQ(defaultBestResults()[place - 1].score, 1100 - 100 * place);
    }
}

// A rank is one more than the number of stored scores that are equal or higher. 901 comes after
// 1000 alone and gets 2; 900 also ties with the second place and gets 3. Rank 11 means the score
// earns no place, as 100 does by tying with the tenth. -5 gets 11 too, where an unsigned
// comparison would put it first.
TEST(HitList, RanksAgainstTheDefaultList) {
    const BestResultList list = defaultBestResults();
    const std::pair<std::int32_t, int> cases[] = {{1001, 1}, {1000, 2},  {901, 2},
                                                  {900, 3},  {101, 10},  {100, 11},
                                                  {0, 11},   {70000, 1}, {-5, 11}};
    for (auto [score, rank] : cases)
        EXPECT_EQ(rankOf(list, score), rank) << score;
}

TEST(HitList, ScoresInTheListCompareAsUnsigned) {
    // Read as signed 16-bit numbers, 65535 and 40000 would be negative and 39999 would come first
    // instead of third.
    const BestResultList list = listOf({65535, 40000, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(rankOf(list, 65535), 2);
    EXPECT_EQ(rankOf(list, 39999), 3);
    // The score asked about must not be cut to 16 bits before comparing: 65536 would become 0 and
    // get rank 11.
    EXPECT_EQ(rankOf(list, 65536), 1);
    EXPECT_EQ(rankOf(list, 0), 11);
}

// insertResult puts the result at the rank it is handed, so the order of ties comes from rankOf.
// The first 950 goes between 1000 and 900 at rank 2; the second counts that one as equal and gets
// rank 3.
TEST(HitList, AnEqualScoreStandsBelowTheOlderResult) {
    BestResultList list = defaultBestResults();
    ASSERT_EQ(rankOf(list, 950), 2);
    insertResult(list, 2, "Els\xC5\x91", 1, 10, 0, 0, 950);
    ASSERT_EQ(rankOf(list, 950), 3);
    insertResult(list, 3, "M\xC3\xA1sodik", 1, 10, 0, 0, 950);
    EXPECT_EQ(readName(list[1].name), "Els\xC5\x91");
    EXPECT_EQ(readName(list[2].name), "M\xC3\xA1sodik");
}

TEST(HitList, InsertingMovesTheLowerPlacesDownAndDropsTheTenth) {
    // Ten different scores in steps of ten, so a place that moved too far or not at all shows up
    // by its score.
    const BestResultList base = listOf({100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
    BestResultList top = base;
    insertResult(top, 1, "Top", 3, 7, 4, 5, 150);
    EXPECT_EQ(top[0].score, 150);
    for (std::size_t i = 1; i < 10; ++i)
        EXPECT_EQ(top[i].score, base[i - 1].score) << i;

    // At rank 10 there is nothing below to move: the new result takes the place of the old tenth,
    // and the nine above must stay untouched.
    BestResultList last = base;
    insertResult(last, 10, "Last", 3, 7, 4, 5, 15);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(last[i].score, base[i].score) << i;
    EXPECT_EQ(last[9].score, 15);

    // 65 belongs between 70 and 60. Places 1 to 4 stay, 60 moves from fifth to sixth, and 20
    // becomes the last because 10 drops out.
    BestResultList middle = base;
    insertResult(middle, 5, "Mid", 3, 7, 4, 5, 65);
    EXPECT_EQ(middle[3].score, 70);
    EXPECT_EQ(middle[4].score, 65);
    EXPECT_EQ(middle[5].score, 60);
    EXPECT_EQ(middle[9].score, 20);
}

// Checks how values too large for the record are stored: a name is cut to 20 characters, a score
// keeps its low 16 bits (70000 becomes 4464), and a character the stored form lacks turns into a
// question mark.
TEST(HitList, ANewResultStoresItsFieldsAndZeroFilledSpareBytes) {
    struct Case {
        const char* name;
        std::int32_t score;
        std::string storedName;
        std::uint16_t storedScore;
    };
    // The first name is split after \x96 because a hex escape takes in all hex digits that follow
    // it, and the next letter, "d", is one.
    const Case cases[] = {
        {"Kiss \xC3\x96"
         "d\xC3\xB6n",
         1234,
         "Kiss \xC3\x96"
         "d\xC3\xB6n",
         1234},
        {"", 5, "", 5},
        {"abcdefghijklmnopqrstuvwxyz", 70000, "abcdefghijklmnopqrst", 70000 - 65536},
        {"\xC5\xB0z\xC5\x91 \xE2\x98\x83", 65535, "\xC5\xB0z\xC5\x91 ?", 65535},  // snowman: "?"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BestResultList list = defaultBestResults();
        // Rank 1 is given even for the score 5, which would not earn it. insertResult does not
        // compare scores, so the new record is found at index 0 in all the cases.
        insertResult(list, 1, c.name, 261, 10, 100, 59, c.score);
        const BestResult& rec = list[0];
        EXPECT_EQ(readName(rec.name), c.storedName);
        EXPECT_EQ(rec.score, c.storedScore);
        EXPECT_EQ(rec.removeCount, 5);  // low 8 bits of 261
        EXPECT_EQ(rec.removeInterval, 10);
        EXPECT_EQ(rec.minutes, 100);
        EXPECT_EQ(rec.seconds, 59);
        EXPECT_EQ(rec.reserved, 0);
        // name[0] is the length, so the spare bytes start at 1 + length. For the empty name that
        // is the whole field, which would show remains of the "- - -" that stood in this place
        // before.
        for (std::size_t k = 1 + rec.name[0]; k < kNameFieldSize; ++k)
            EXPECT_EQ(rec.name[k], 0);
    }
}

TEST(HitList, TheTableShowsHeadingsPlacesNamesScoresModesAndTimes) {
    // Two insertions push the default results down by two, so row 3 shows the default 1000 and row
    // 10 the default eighth place, 1100 - 8 * 100 = 300.
    BestResultList list = defaultBestResults();
    insertResult(list, 1, "\xC5\x90rs", 2, 7, 100, 5, 65000);
    insertResult(list, 2, "Kata", 1, 10, 3, 7, 1100);
    BestResultTable t = bestResultRows(list);
    // Row 0 holds the headings, so a place's number is also its row index. The fourth heading is
    // split because "d" would otherwise be read as part of the hex escape.
    EXPECT_EQ(t[0], (std::array<std::string, 5>{"", "N\xC3\xA9v", "Pont",
                                                "M\xC3\xB3"
                                                "d",
                                                "Id\xC5\x91"}));
    // The score is shown unsigned. Minutes are padded to two digits but not limited to them, hence
    // 100:05 here and 03:07 in the next row.
    EXPECT_EQ(t[1], (std::array<std::string, 5>{"1", "\xC5\x90rs", "65000", "2 / 7", "100:05"}));
    EXPECT_EQ(t[2], (std::array<std::string, 5>{"2", "Kata", "1100", "1 / 10", "03:07"}));
    EXPECT_EQ(t[3], (std::array<std::string, 5>{"3", "- - -", "1000", "1 / 10", "00:00"}));
    EXPECT_EQ(t[10], (std::array<std::string, 5>{"10", "- - -", "300", "1 / 10", "00:00"}));
}

TEST_F(HitListFile, AMissingFileIsCreatedWithTheDefaultList) {
    BestResultList list{};
    // Loading is what creates the file: no write is called here, yet the default list must end up
    // both in memory and on disk.
    loadBestResults(file(), list);
    EXPECT_EQ(imageOf(list), imageOf(defaultBestResults()));
    EXPECT_EQ(readBytes(file()), imageOf(defaultBestResults()));
    EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
}

TEST_F(HitListFile, ALoadReadsTenRecordsAndARewriteKeepsTheirSpareBytes) {
    // Spare bytes full of junk, a longer file, and a damaged length byte.
    Bytes image;
    // The filler differs from record to record (0xA0, 0xA1 and so on), so spare bytes that end up
    // in another record are noticed. 0x77 goes into the reserved byte, which must also survive the
    // rewrite.
    for (int i = 0; i < 10; ++i) {
        Bytes rec = concat({{3, 'A', 'b', 'c'},
                            repeat(static_cast<std::uint8_t>(0xA0 + i), 17),
                            {2, 5, 1, 2, 0x77},
                            {static_cast<std::uint8_t>(200 - i), 0}});
        image.insert(image.end(), rec.begin(), rec.end());
    }
    // The fifth record now claims a name of 200 bytes, though its field has room for 20.
    image[28 * 4] = 200;
    writeBytes(file(), concat({image, {1, 2, 3, 4, 5}}));

    BestResultList list{};
    loadBestResults(file(), list);
    // The last record's score is 200 - 9, which shows that the tenth place is read from its own 28
    // bytes and not from the five extra ones behind it.
    EXPECT_EQ(list[9].score, 191);
    std::string damaged = "Abc";
    // The length 200 is limited to 20 when the name is read, so the three letters are followed by
    // the 17 filler bytes of record 4, each 0xA0 + 4.
    for (int k = 0; k < 17; ++k)
        damaged += "\xC2\xA4";  // 0xA4 is the currency sign
    EXPECT_EQ(readName(list[4].name), damaged);
    // The neighbour has a sound length of 3, so its filler stays out of the name.
    EXPECT_EQ(readName(list[5].name), "Abc");
    writeBestResults(file(), list);
    // The length byte 200 is also expected back: reading a name limits the length without
    // correcting it in the record.
    EXPECT_EQ(readBytes(file()), image);  // cut to 280 bytes, every spare byte as read
}

// Places are filled one whole record at a time. The scores 1 to 10 set beforehand act as markers:
// a place still holding its marker was not reached when the error was raised.
TEST_F(HitListFile, AShortFileKeepsThePlacesReadAndReportsReadingBeyondTheEnd) {
    const BestResultList stored =
        withName(listOf({900, 800, 700, 600, 500, 400, 300, 200, 100, 50}), "S");
    Bytes image = imageOf(stored);
    for (std::size_t size : {0, 27, 28, 100, 279}) {
        SCOPED_TRACE(size);
        writeBytes(file(), Bytes(image.begin(), image.begin() + static_cast<long>(size)));
        BestResultList list = listOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        EXPECT_EQ(test::outcome([&] { loadBestResults(file(), list); }),
                  "IoError: Read beyond end of file");
        // 27 bytes give no whole record, 100 give three with 16 bytes left over, and 279 give
        // nine. A partly read record must leave its place as it was.
        const std::size_t whole = size / 28;
        for (std::size_t i = 0; i < 10; ++i) {
            EXPECT_EQ(list[i].score, i < whole ? stored[i].score : i + 1) << i;
        }
        // A load does not mend or replace a short file; it keeps its length.
        EXPECT_EQ(readBytes(file()).size(), size);
    }
}

TEST_F(HitListFile, ARewriteKeepsTheFilesPermissionsAndLeavesNothingBeside) {
    // The first write creates the file, so that the second one has permissions to keep. 0604 is an
    // unlikely mode for a new file, so finding it afterwards means that it was carried over.
    writeBestResults(file(), defaultBestResults());
    ::chmod(file().c_str(), 0604);
    BestResultList list = defaultBestResults();
    insertResult(list, 1, "Neu", 1, 1, 1, 1, 2000);
    writeBestResults(file(), list);
    EXPECT_EQ(readBytes(file()), imageOf(list));
    struct stat st {};
    ::stat(file().c_str(), &st);
    // The mask drops the file type bits and leaves the permission bits with set-user-ID,
    // set-group-ID and sticky.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
}

TEST_F(HitListFile, ALinkedFileIsRewrittenThroughTheLink) {
    // The list lives under another name and is reached by a link. Renaming a new file onto the
    // link's own name would replace the link and leave the real file with the old list, so the
    // rewrite has to work on the target.
    const auto real = path("real.dat");
    writeBytes(real, imageOf(defaultBestResults()));
    std::filesystem::create_symlink(real, file());
    BestResultList list = defaultBestResults();
    insertResult(list, 3, "Link", 1, 1, 1, 1, 850);
    writeBestResults(file(), list);
    EXPECT_TRUE(std::filesystem::is_symlink(file()));
    EXPECT_EQ(readBytes(real), imageOf(list));
}

TEST_F(HitListFile, AReadOnlyFileIsNeverReadNorChanged) {
    // The stored list differs from the default one, so getting the default list back shows that
    // the file was not read, although its mode permits reading.
    const Bytes stored = imageOf(withName(listOf({5, 4, 3, 2, 1, 1, 1, 1, 1, 1}), "RO"));
    writeBytes(file(), stored);
    ::chmod(file().c_str(), 0444);
    // The folder itself is writable, so a rename could replace the read-only file. The rewrite
    // must respect the file's mode instead of using that way round it.
    test::chownToNobody(dir());
    std::string report = test::asNobody([&] {
        BestResultList list{};
        std::string load = test::outcome([&] { loadBestResults(file(), list); });
        std::string same = imageOf(list) == imageOf(defaultBestResults()) ? "default" : "other";
        insertResult(list, 1, "X", 1, 1, 1, 1, 3000);
        std::string write = test::outcome([&] { writeBestResults(file(), list); });
        return load + ", " + same + ", " + write;
    });
    // The refused write still gives "ok", so the report alone cannot tell whether the file
    // changed; the comparison of its bytes below does.
    EXPECT_EQ(report, "ok, default, ok");
    EXPECT_EQ(readBytes(file()), stored);
    EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
}

TEST_F(HitListFile, AnUnwritableDirectoryIsHandledSilently) {
    // With the file writable the rewrite goes in place, cutting a long file to 280 bytes;
    // without it the default list stays in memory only.
    const auto withFile = path("with"), without = path("without");
    std::filesystem::create_directory(withFile);
    std::filesystem::create_directory(without);
    writeBytes(withFile / kHitListFileName,
               concat({imageOf(defaultBestResults()), Bytes(40, 0x55)}));
    // The file goes to nobody but its folder does not, so the file can be written while nothing
    // can be created beside it.
    test::chownToNobody(withFile / kHitListFileName);
    ::chmod(dir().c_str(), 0755);
    // Refuses its owner, and nobody when root made it.
    ::chmod(withFile.c_str(), 0555);
    ::chmod(without.c_str(), 0555);
    BestResultList next = defaultBestResults();
    insertResult(next, 1, "Dir", 1, 1, 1, 1, 1500);
    std::string report = test::asNobody([&] {
        BestResultList list{};
        // With no file and no right to make one, the load still succeeds and hands out the default
        // list. A refused permission is silent here, whereas a full disk makes the write of a
        // missing list raise an error.
        std::string a = test::outcome([&] { loadBestResults(without / kHitListFileName, list); });
        std::string b = imageOf(list) == imageOf(defaultBestResults()) ? "default" : "other";
        std::string c = test::outcome([&] { writeBestResults(without / kHitListFileName, list); });
        std::string d = test::outcome([&] { writeBestResults(withFile / kHitListFileName, next); });
        return a + ", " + b + ", " + c + ", " + d;
    });
    EXPECT_EQ(report, "ok, default, ok, ok");
    EXPECT_FALSE(std::filesystem::exists(without / kHitListFileName));
    EXPECT_EQ(readBytes(withFile / kHitListFileName), imageOf(next));
    EXPECT_EQ(test::otherEntries(withFile, {kHitListFileName}), std::vector<std::string>{});
    ::chmod(withFile.c_str(), 0755);
}

TEST_F(HitListFile, AFullDiskStillRewritesAnExistingListAndReportsAMissingOne) {
    BestResultList next = defaultBestResults();
    insertResult(next, 1, "Tele", 1, 1, 1, 1, 4000);
    std::string report = test::onFullDisk(
        dir(),
        [&](const std::filesystem::path&) { writeBestResults(file(), defaultBestResults()); },
        [&] {
            // The existing list already has its blocks, so its 280 bytes can be overwritten in
            // place even when a new file finds no room.
            std::string existing = test::outcome([&] { writeBestResults(file(), next); });
            std::string rewritten = readBytes(file()) == imageOf(next) ? "new list" : "old list";
            std::filesystem::remove(file());
            test::fillUp(dir());  // the removed file's blocks are free again
            std::string missing = test::outcome([&] { writeBestResults(file(), next); });
            // The entries are counted without excluding the list itself, so "0 left" rules out an
            // empty or partial list as well as a temporary file.
            return existing + ", " + rewritten + ", " + missing + ", " +
                   std::to_string(test::otherEntries(dir(), {"filler", "filler2"}).size()) +
                   " left";
        });
    // rfind with position 0 can match at the start alone, which makes this a test for the prefix
    // "skip:".
    if (report.rfind("skip:", 0) == 0)
        GTEST_SKIP() << report;
    EXPECT_EQ(report, "ok, new list, IoError: No space left on device, 0 left");
}

// A rewrite prepares a temporary file and renames it over the list; when that way fails, it writes
// into the list itself. The faults stop it at different steps and show which ones are absorbed by
// the second way and which reach the caller.
TEST_F(HitListFile, InjectedFaultsFallBackInPlaceOrRaiseWithTheOldListIntact) {
    const Bytes old = imageOf(defaultBestResults());
    BestResultList next = defaultBestResults();
    insertResult(next, 1, "Inj", 1, 1, 1, 1, 5000);
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything; a
        // replacement has to tell by its arguments what it is working on.
        void (*inject)(FileOps&);
        const char* outcome;
        bool written;  // the new list reached the file (a failed sync is still reported)
    };
    const Case cases[] = {
        {"no temporary file",
         [](FileOps& o) {
             o.mkstempat = [](int, char*) {
                 errno = ENOSPC;
                 return -1;
             };
         },
         "ok", true},
        {"temporary file full",
         [](FileOps& o) {
             o.pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
                 // Writes fail for the temporary file alone. The same call on the list goes
                 // through to the system, so the second way can succeed.
                 if (test::isTempFd(fd))
                     return errno = ENOSPC, -1;
                 return ::pwrite(fd, b, n, at);
             };
         },
         "ok", true},
        {"rename refused",
         [](FileOps& o) {
             // By now the temporary file is complete, so this also checks that it is removed when
             // it cannot take the list's place.
             o.renameat = [](int, const char*, int, const char*) {
                 errno = EXDEV;
                 return -1;
             };
         },
         "ok", true},
        {"every write fails",
         [](FileOps& o) {
             // Both ways are closed here. The old list has to survive whole, since the failing
             // calls wrote nothing.
             o.pwrite = [](int, const void*, size_t, off_t) -> ssize_t {
                 errno = EIO;
                 return -1;
             };
         },
         "IoError: Input/output error", false},
        {"sync fails",
         [](FileOps& o) {
             // An error does not always mean that the old list is still there: with a failed sync
             // the new bytes are in the file and read back, but the caller learns that they may
             // not be on the disk.
             o.fdatasync = [](int) {
                 errno = EIO;
                 return -1;
             };
         },
         "IoError: Input/output error", true},
        {"truncate fails",
         [](FileOps& o) {
             // Refusing the temporary file forces the write in place, where the list is cut to its
             // length. Old and new list are both 280 bytes, so the file reads as the new list even
             // though the cut fails.
             o.mkstempat = [](int, char*) {
                 errno = EACCES;
                 return -1;
             };
             o.ftruncate = [](int, off_t) {
                 errno = EPERM;
                 return -1;
             };
         },
         "IoError: Operation not permitted", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left the new list in the file, so each one starts again from
        // the old bytes.
        writeBytes(file(), old);
        {
            // The faults live as long as this block, so they are gone before the file is read back
            // and the next case is set up.
            test::InjectedFaults faults;
            c.inject(faults.ops());
            EXPECT_EQ(test::outcome([&] { writeBestResults(file(), next); }), c.outcome);
        }
        Bytes after = readBytes(file());
        EXPECT_EQ(after, c.written ? imageOf(next) : old);
        EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
    }
}

TEST_F(HitListFile, AReadErrorCarriesTheSystemsText) {
    writeBytes(file(), imageOf(defaultBestResults()));
    test::InjectedFaults faults;
    // The file is present, complete and open by the time this fails. Such an error is raised,
    // unlike a file that cannot be opened, which quietly gives the default list.
    faults.ops().read = [](int, void*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    BestResultList list{};
    EXPECT_EQ(test::outcome([&] { loadBestResults(file(), list); }), "IoError: Input/output error");
}

TEST_F(HitListFile, AListThatVanishedBetweenLoadAndRewriteIsCreatedAgain) {
    BestResultList list{};
    loadBestResults(file(), list);
    insertResult(list, 2, "Vissza", 1, 1, 1, 1, 950);
    // The rewrite cannot count on the file the load created. It must write the list held in
    // memory, with the new result, and not a fresh default one.
    std::filesystem::remove(file());
    writeBestResults(file(), list);
    EXPECT_EQ(readBytes(file()), imageOf(list));
}

TEST_F(HitListFile, DeletingReportsAMissingFileAndTheReloadGivesTheDefaultList) {
    writeBestResults(file(), withName(listOf({7, 6, 5, 4, 3, 2, 1, 1, 1, 1}), "D"));
    EXPECT_EQ(test::outcome([&] { deleteBestResults(file()); }), "ok");
    EXPECT_FALSE(std::filesystem::exists(file()));
    // A second deletion is an error, although a load accepts a missing file and creates it.
    EXPECT_EQ(test::outcome([&] { deleteBestResults(file()); }),
              "IoError: No such file or directory");
    BestResultList list{};
    loadBestResults(file(), list);
    EXPECT_EQ(imageOf(list), imageOf(defaultBestResults()));
}

TEST_F(HitListFile, DeletingInAReadOnlyDirectoryReportsTheRefusal) {
    writeBestResults(file(), defaultBestResults());
    ::chmod(dir().c_str(), 0555);  // refuses its owner, and nobody when root made it
    // Removing a name needs write permission on the folder, so the call is refused. Unlike a
    // refused rewrite, a refused deletion is reported.
    std::string report =
        test::asNobody([&] { return test::outcome([&] { deleteBestResults(file()); }); });
    EXPECT_EQ(report, "IoError: Permission denied");
    EXPECT_TRUE(std::filesystem::exists(file()));
}

TEST_F(HitListFile, LeftoversOfAnInterruptedRewriteAreRemovedAndNothingElse) {
    writeBestResults(file(), defaultBestResults());
    enum Kind { File, Directory, Link };
    struct Case {
        const char* name;
        Kind kind;
        bool removed;
    };
    // A leftover is named with a leading dot, the data file's name, ".kerbona-" and exactly six
    // letters or digits. The near misses break one part at a time: five or seven characters, an
    // underscore, something after the six, another letter case, or X where the dot belongs, which
    // a pattern with an unescaped dot would accept.
    const Case cases[] = {
        {".HISCORE.DAT.kerbona-a1B2c3", File, true},
        {".HISCORE.DAT.kerbona-ZZZZZZ", File, true},
        {".KERBONA.SET.kerbona-0x9Yq7", File, true},
        // A player's own copies, and the names older versions used for their leftovers.
        {"HISCORE.DAT.backup", File, false},
        {"HISCORE.DAT.200101", File, false},
        {"HISCORE.DAT.AbC123", File, false},
        {"KERBONA.SET.a1B2c3", File, false},
        {"HISCORE.DAT.kerbona-a1B2c3", File, false},
        {".HISCORE.DAT.kerbona-a1B2c", File, false},
        {".HISCORE.DAT.kerbona-a1B2c3d", File, false},
        {".HISCORE.DAT.kerbona-a1B_c3", File, false},
        {".HISCORE.DAT.kerbona-a1B2c3.bak", File, false},
        {".HISCORE.DATXkerbona-a1B2c3", File, false},
        {".hiscore.dat.kerbona-a1B2c3", File, false},
        {".HISCORE.DAT.Kerbona-a1B2c3", File, false},
        // The exact form, but not a regular file.
        {".HISCORE.DAT.kerbona-dir123", Directory, false},
        {".HISCORE.DAT.kerbona-lnk123", Link, false},
    };
    // The list itself is expected too, because the listing below excludes nothing.
    std::vector<std::string> expected = {kHitListFileName};
    for (const Case& c : cases) {
        if (c.kind == File)
            writeBytes(path(c.name), Bytes(280, 1));
        else if (c.kind == Directory)
            std::filesystem::create_directory(path(c.name));
        else
            std::filesystem::create_symlink(file(), path(c.name));
        if (!c.removed)
            expected.push_back(c.name);
    }

    removeRewriteLeftovers(file());
    // The third name in the table belongs to the settings file, so the listing is taken after both
    // data files have been handled.
    removeRewriteLeftovers(path("KERBONA.SET"));

    auto left = test::otherEntries(dir(), {});
    // A folder is listed in no particular order, so both sides are sorted before they are
    // compared.
    std::sort(left.begin(), left.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    // One of the entries is a link to the list, so this also shows that nothing was done to the
    // list through it.
    EXPECT_EQ(readBytes(file()), imageOf(defaultBestResults()));
}

TEST_F(HitListFile, AnotherUsersFileOfTheLeftoverFormStays) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user";
    // The name has the exact leftover form and the file is a regular one, so its owner is the one
    // thing that can save it. Root would be able to remove it, which is why permissions alone do
    // not protect it.
    const auto other = path(".HISCORE.DAT.kerbona-n0b0dy");
    writeBytes(other, Bytes(280, 2));
    test::chownToNobody(other);
    removeRewriteLeftovers(file());
    EXPECT_EQ(readBytes(other), Bytes(280, 2));
}

TEST_F(HitListFile, APipeSocketOrDeviceInPlaceOfTheListIsNeverReadNorWritten) {
    // /dev/zero would deliver as many zero bytes as a load asks for, so reading it would succeed
    // and give a list of zeros. The "default" in the report shows that it was not read.
    for (const test::NotAFile& c : test::notRegularFiles("/dev/zero")) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file());
        c.make(file());
        // A read that waits for a writer would hang the game; here it ends the child.
        std::string report = test::inChild([&] {
            ::alarm(10);
            BestResultList list{};
            std::string load = test::outcome([&] { loadBestResults(file(), list); });
            std::string which =
                imageOf(list) == imageOf(defaultBestResults()) ? "default" : "other";
            insertResult(list, 1, "Cs\xC5\x91", 1, 1, 1, 1, 3000);
            std::string write = test::outcome([&] { writeBestResults(file(), list); });
            return load + ", " + which + ", " + write;
        });
        EXPECT_EQ(report, "ok, default, ok");
        // The type is checked because a rename would succeed and put a regular file where the
        // pipe, socket or device was.
        EXPECT_EQ(std::filesystem::status(file()).type(), c.type);
        EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
    }
}

TEST_F(HitListFile, ADanglingLinkStaysALinkAndTheListIsCreatedWhereItLeads) {
    struct Case {
        const char* name;
        // The targets are relative and count from the folder that holds the link, not from the
        // directory the test runs in.
        std::vector<std::pair<std::string, std::string>> links;  // name, where it points
        std::string created;                                     // "" where nothing can be
    };
    const Case cases[] = {
        {"beside", {{kHitListFileName, "scores.bin"}}, "scores.bin"},
        {"in a folder", {{kHitListFileName, "sub/scores.bin"}}, "sub/scores.bin"},
        {"through a second link",
         {{kHitListFileName, "second"}, {"second", "sub/final.bin"}},
         "sub/final.bin"},
        {"into a missing folder", {{kHitListFileName, "gone/scores.bin"}}, ""},
        {"a loop", {{kHitListFileName, kHitListFileName}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole folder is made anew, since both the links and the files created through them
        // would otherwise carry over into the next case.
        std::filesystem::remove_all(dir());
        std::filesystem::create_directories(dir() / "sub");
        for (const auto& [name, to] : c.links)
            std::filesystem::create_symlink(to, path(name));

        BestResultList list{};
        EXPECT_EQ(test::outcome([&] { loadBestResults(file(), list); }), "ok");
        EXPECT_EQ(imageOf(list), imageOf(defaultBestResults()));
        insertResult(list, 1, "Link", 1, 1, 1, 1, 3000);
        EXPECT_EQ(test::outcome([&] { writeBestResults(file(), list); }), "ok");

        EXPECT_TRUE(std::filesystem::is_symlink(file()));
        // The first link must still hold its old target text: the list is created at the end of
        // the chain without any link being rewritten.
        EXPECT_EQ(std::filesystem::read_symlink(file()), c.links[0].second);
        if (!c.created.empty()) {
            EXPECT_EQ(readBytes(path(c.created)), imageOf(list));
        }
        // Nothing else appeared: no temporary file left, no folder made.
        const std::filesystem::path made(c.created);
        // A list created directly in this folder is excluded by name here; one created in "sub" is
        // excluded in the check after this.
        EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName, "sub", "second",
                                             made.parent_path().empty() ? made.string() : ""}),
                  std::vector<std::string>{});
        EXPECT_EQ(test::otherEntries(dir() / "sub", {made.filename().string()}),
                  std::vector<std::string>{});
    }
}

TEST_F(HitListFile, ClearingARefusesAListThisUserMayNotWrite) {
    // unlink(2) would only ask the directory, which this user may write.
    writeBestResults(file(), defaultBestResults());
    ::chmod(file().c_str(), 0444);
    // Folder and file both go to nobody, so the folder would permit the removal and the file's
    // mode 0444 is the one thing against it. deleteBestResults therefore has to check the file
    // itself.
    test::chownToNobody(dir());
    test::chownToNobody(file());
    std::string report =
        test::asNobody([&] { return test::outcome([&] { deleteBestResults(file()); }); });
    EXPECT_EQ(report, "IoError: Permission denied");
    EXPECT_EQ(readBytes(file()), imageOf(defaultBestResults()));
}

TEST_F(HitListFile, ARewriteKeepsTheListsGroup) {
    const std::optional<gid_t> group = test::otherGroup();
    if (!group)
        GTEST_SKIP() << "this user belongs to no group but its own, so no list can be shared";
    struct Case {
        const char* name;
        bool sharedFile;     // the list itself belongs to the other group
        bool setGroupIdDir;  // the folder hands its group to every new file
    };
    // In the first case a new file would get the user's own group and has to be given the shared
    // one. In the second it would get the folder's group and has to be given ours. Both go wrong
    // if the rewrite leaves the group as the system sets it.
    for (Case c : {Case{"a list shared by a group", true, false},
                   Case{"our list in a folder that gives new files its group", false, true}}) {
        SCOPED_TRACE(c.name);
        const auto sub = path(c.name);
        std::filesystem::create_directory(sub);
        const auto list = sub / kHitListFileName;
        // The list is created before the folder gets its group and its set-group-ID bit, so in the
        // second case it still has the user's group.
        writeBestResults(list, defaultBestResults());
        if (c.setGroupIdDir) {
            // An owner of -1 tells chown to leave the owner alone and change the group only.
            ASSERT_EQ(::chown(sub.c_str(), static_cast<uid_t>(-1), *group), 0);
            ASSERT_EQ(::chmod(sub.c_str(), 02775), 0);
        }
        if (c.sharedFile) {
            ASSERT_EQ(::chown(list.c_str(), static_cast<uid_t>(-1), *group), 0);
        }
        ASSERT_EQ(::chmod(list.c_str(), 0664), 0);
        struct stat before {};
        ASSERT_EQ(::stat(list.c_str(), &before), 0);

        BestResultList next = defaultBestResults();
        insertResult(next, 1, "Csoport", 1, 1, 1, 1, 2500);
        writeBestResults(list, next);

        struct stat after {};
        ASSERT_EQ(::stat(list.c_str(), &after), 0);
        EXPECT_EQ(readBytes(list), imageOf(next));
        // Compared with the values read just before the rewrite, so one check serves both cases,
        // whichever group the list had.
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_mode & 07777, 0664u);
        EXPECT_EQ(test::otherEntries(sub, {kHitListFileName}), std::vector<std::string>{});
    }
}

TEST_F(HitListFile, ARewriteByRootKeepsTheOwnersListHis) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to rewrite a list that belongs to another user";
    writeBestResults(file(), defaultBestResults());
    ::chmod(file().c_str(), 0644);
    test::chownToNobody(file());
    BestResultList next = defaultBestResults();
    insertResult(next, 1, "Root", 1, 1, 1, 1, 2500);
    writeBestResults(file(), next);
    struct stat st {};
    ASSERT_EQ(::stat(file().c_str(), &st), 0);
    EXPECT_EQ(readBytes(file()), imageOf(next));
    // A new file made by root would belong to root. With mode 0644 the owner could then still read
    // his list but no longer update it.
    EXPECT_NE(st.st_uid, 0u);
    EXPECT_NE(st.st_gid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The owner may still write it, so his next game updates the list.
    ::chmod(dir().c_str(), 0755);
    std::string report = test::asNobody(
        [&] { return test::outcome([&] { writeBestResults(file(), defaultBestResults()); }); });
    EXPECT_EQ(report, "ok");
    // This comparison is the real proof: a refused write also reports "ok", so the outcome alone
    // would not show that the owner's list was updated.
    EXPECT_EQ(readBytes(file()), imageOf(defaultBestResults()));
}

}  // namespace
}  // namespace kerbona::data
