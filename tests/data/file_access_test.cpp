// Both data files behind symbolic links of other users, files this user may write but not read,
// and a list that is already current.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <tuple>

#include "data/hitlist.h"
#include "data/settingsfile.h"
#include "support.h"

namespace kerbona::data {
namespace {

using test::Bytes;
using test::imageOf;
using test::readBytes;
using test::repeat;
using test::writeBytes;

namespace fs = std::filesystem;

// The built-in values saved into a fresh record.
const Bytes kBuiltIn = test::builtInSettingsImage();

BestResultList otherList() {
    BestResultList list = defaultBestResults();
    insertResult(list, 2, "M\xC3\xA1s", 1, 9, 0, 7, 950);
    return list;
}

BestResultList customList() {
    BestResultList list = defaultBestResults();
    insertResult(list, 1, "Saj\xC3\xA1t", 2, 3, 4, 5, 4321);
    return list;
}

// Makes a symbolic link at p to target, owned by uid.
void linkAs(const fs::path& target, const fs::path& p, uid_t uid) {
    fs::create_symlink(target, p);
    ASSERT_EQ(::lchown(p.c_str(), uid, static_cast<gid_t>(-1)), 0) << std::strerror(errno);
}

uid_t nobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw != nullptr ? pw->pw_uid : 65534;
}

// Every operation on both files, as this user: what each gave.
std::string everyOperation(const fs::path& dir) {
    BestResultList list{};
    std::string load = test::outcome([&] { loadBestResults(dir / kHitListFileName, list); });
    const std::string which = imageOf(list) == imageOf(defaultBestResults()) ? "default" : "other";
    std::string write =
        test::outcome([&] { writeBestResults(dir / kHitListFileName, customList()); });
    SettingsRecord rec{};
    SettingsInForce inForce;
    const LoadResult loaded = loadSettings(dir / kSettingsFileName, rec, inForce);
    const SaveResult saved = saveSettings(dir / kSettingsFileName, rec, inForce);
    return load + ", " + which + ", " + write + ", " +
           (loaded == LoadResult::NotOpened ? "not opened" : "opened") + ", " +
           (saved == SaveResult::CannotSave ? "cannot save" : "saved");
}

class FileAccess : public test::DataDirTest {};

// Another user who may write the game's folder plants links in the data files' places: none of
// them is followed, whatever it leads to, and nothing is read, written or created anywhere.
TEST_F(FileAccess, AnotherUsersLinkIsAFileThatCannotBeOpened) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a symbolic link to another user (lchown)";
    const uid_t other = nobodyUid();
    struct Case {
        const char* name;
        // Links made before the start, in order: name in the game's folder, target, whose.
        std::vector<std::tuple<std::string, std::string, bool>> links;  // true: the other's
    };
    const fs::path victim = dir() / "elsewhere" / "secret";
    const fs::path missing = dir() / "elsewhere" / "new.dat";
    std::vector<Case> cases;
    for (const std::string file : {kHitListFileName, kSettingsFileName}) {
        cases.push_back({"to the player's file", {{file, victim, true}}});
        cases.push_back({"dangling, into the player's folder", {{file, missing, true}}});
        cases.push_back({"relative, to the player's file", {{file, "elsewhere/secret", true}}});
        cases.push_back(
            {"behind the player's own link", {{"mid", victim, true}, {file, "mid", false}}});
        cases.push_back({"as a folder on the way of the player's own link",
                         {{"via", "elsewhere", true}, {file, "via/secret", false}}});
        cases.push_back({"dangling, behind the player's own link",
                         {{"mid", missing, true}, {file, "mid", false}}});
    }
    const Bytes secret = repeat(0x5A, 2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + std::get<0>(c.links.back()));
        fs::remove_all(dir());
        fs::create_directories(dir() / "elsewhere");
        writeBytes(victim, secret);
        std::vector<std::string> names;
        for (const auto& [name, to, others] : c.links) {
            linkAs(to, path(name), others ? other : ::geteuid());
            names.push_back(name);
        }
        const std::string planted = std::get<0>(c.links.back());

        const std::string report = everyOperation(dir());
        const bool listPlanted = planted == kHitListFileName;
        EXPECT_EQ(report, listPlanted ? "ok, default, ok, not opened, saved"
                                      : "ok, default, ok, not opened, cannot save");
        EXPECT_EQ(readBytes(victim), secret);
        EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
        EXPECT_EQ(test::otherEntries(dir() / "elsewhere", {"secret"}), std::vector<std::string>{});
        for (const auto& [name, to, others] : c.links)
            EXPECT_EQ(fs::read_symlink(path(name)), to) << name;
        // The other file, a plain one, was written as usual.
        const std::string written = listPlanted ? kSettingsFileName : kHitListFileName;
        names.push_back(written);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path(written))));
        EXPECT_EQ(test::otherEntries(dir(), {}).size(), names.size() + 1);  // and "elsewhere"
    }
}

// Another user swaps the list between his link to the player's secret and a file of his own, as
// fast as renames go, while the game loads and writes it over and over: the secret is never read
// into the list nor written through, whichever moment the swap falls on.
TEST_F(FileAccess, ALinkSwappedForAFileAndBackIsNeverFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a symbolic link to another user (lchown)";
    const uid_t other = nobodyUid();
    const fs::path secret = dir() / "secret";
    const Bytes secretBytes = repeat('S', 1000);
    writeBytes(secret, secretBytes);
    ::chmod(secret.c_str(), 0600);
    const Bytes his = imageOf(defaultBestResults());
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const fs::path link = path(".link"), own = path(".file"), list = path(kHitListFileName);
        while (!stop) {
            fs::remove(link);
            fs::create_symlink(secret, link);
            ::lchown(link.c_str(), other, gid_t(-1));
            ::rename(link.c_str(), list.c_str());
            writeBytes(own, his);
            ::chown(own.c_str(), other, gid_t(-1));
            ::rename(own.c_str(), list.c_str());
            ++swaps;
        }
    });
    int leaks = 0;
    // At least 3,000 rounds and 500 swaps, however the two threads share a loaded machine.
    for (int i = 0; (i < 3000 || swaps < 500) && i < 300000; ++i) {
        BestResultList list{};
        test::outcome([&] { loadBestResults(path(kHitListFileName), list); });
        const Bytes image = imageOf(list);
        leaks += std::search(image.begin(), image.end(), secretBytes.begin(),
                             secretBytes.begin() + 20) != image.end();
        test::outcome([&] { writeBestResults(path(kHitListFileName), list); });
    }
    stop = true;
    swapper.join();
    EXPECT_GE(swaps.load(), 500) << "the swaps hardly overlapped the loads: nothing is shown";
    EXPECT_EQ(leaks, 0);
    EXPECT_EQ(readBytes(secret), secretBytes);
}

// A link of this user's own or of root's leads where it points, also to a file created there.
TEST_F(FileAccess, OwnAndRootsLinksAreFollowed) {
    struct Case {
        const char* name;
        bool byRoot;  // else the player's own
        bool dangling;
    };
    const Case cases[] = {
        {"the player's own link", false, false},
        {"the player's own dangling link", false, true},
        {"root's link", true, false},
        {"root's dangling link", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir());
        fs::create_directories(dir() / "kept");
        if (!c.dangling) {
            writeBytes(dir() / "kept" / "list", imageOf(otherList()));
            // Not one whole record: the load saves the built-in values over it.
            writeBytes(dir() / "kept" / "set", Bytes(26, 0));
        }
        fs::create_symlink("kept/list", path(kHitListFileName));
        fs::create_symlink("kept/set", path(kSettingsFileName));
        // As root, root's links are played by nobody; the player's own are nobody's then too.
        test::chownToNobody(dir());
        test::chownToNobody(dir() / "kept");
        if (!c.byRoot) {
            if (!c.dangling) {
                test::chownToNobody(dir() / "kept" / "list");
                test::chownToNobody(dir() / "kept" / "set");
            }
            if (::geteuid() == 0) {
                for (const char* name : {kHitListFileName, kSettingsFileName})
                    ASSERT_EQ(::lchown(path(name).c_str(), nobodyUid(), gid_t(-1)), 0);
            }
        } else if (::geteuid() != 0) {
            continue;  // only root can make root's link
        } else if (!c.dangling) {
            ::chmod((dir() / "kept" / "list").c_str(), 0666);
            ::chmod((dir() / "kept" / "set").c_str(), 0666);
        }
        const std::string report = test::asNobody([&] { return everyOperation(dir()); });
        EXPECT_EQ(report, c.dangling ? "ok, default, ok, not opened, saved"
                                     : "ok, other, ok, opened, saved");
        EXPECT_EQ(readBytes(dir() / "kept" / "list"), imageOf(customList()));
        EXPECT_EQ(readBytes(dir() / "kept" / "set"), kBuiltIn);
        EXPECT_TRUE(fs::is_symlink(path(kHitListFileName)));
        EXPECT_TRUE(fs::is_symlink(path(kSettingsFileName)));
        EXPECT_EQ(test::otherEntries(dir() / "kept", {"list", "set"}), std::vector<std::string>{});
    }
}

// A file this user may write but not read is made anew, as creating it would: the list gets the
// default list at load, the settings the record at save; a load never reads either.
TEST_F(FileAccess, WritableButUnreadableFilesAreMadeAnew) {
    const Bytes junk = repeat(0x55, 300);
    for (const bool dirWritable : {true, false}) {
        SCOPED_TRACE(dirWritable ? "in a folder it may write" : "in a folder it may not write");
        fs::remove_all(dir());
        fs::create_directories(dir());
        writeBytes(path(kHitListFileName), junk);
        writeBytes(path(kSettingsFileName), Bytes(junk.begin(), junk.begin() + 40));
        for (const char* name : {kHitListFileName, kSettingsFileName}) {
            test::chownToNobody(path(name));
            ::chmod(path(name).c_str(), 0200);
        }
        test::chownToNobody(dir());
        if (!dirWritable)
            ::chmod(dir().c_str(), 0555);
        const std::string report = test::asNobody([&] {
            BestResultList list{};
            std::string load =
                test::outcome([&] { loadBestResults(path(kHitListFileName), list); });
            const bool fresh = imageOf(list) == imageOf(defaultBestResults());
            SettingsRecord rec{};
            SettingsInForce inForce;
            const LoadResult loaded = loadSettings(path(kSettingsFileName), rec, inForce);
            const std::string unchanged = std::to_string(fs::file_size(path(kSettingsFileName)));
            const SaveResult saved = saveSettings(path(kSettingsFileName), rec, inForce);
            return load + ", " + (fresh ? "default" : "other") + ", " +
                   (loaded == LoadResult::NotOpened ? "not opened" : "opened") + " (" + unchanged +
                   " bytes), " + (saved == SaveResult::Saved ? "saved" : "cannot save");
        });
        ::chmod(dir().c_str(), 0755);
        EXPECT_EQ(report, "ok, default, not opened (40 bytes), saved");
        for (const char* name : {kHitListFileName, kSettingsFileName}) {
            struct stat st {};
            ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0200u) << name;
            ::chmod(path(name).c_str(), 0600);  // so an ordinary user may read it back
        }
        EXPECT_EQ(readBytes(path(kHitListFileName)), imageOf(defaultBestResults()));
        EXPECT_EQ(readBytes(path(kSettingsFileName)), kBuiltIn);
        EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName, kSettingsFileName}),
                  std::vector<std::string>{});
    }
}

// What the file layer was asked to do during one start-up's load and first rewrite.
int gWrites = 0;
int gSyncs = 0;

TEST_F(FileAccess, AStartWithACurrentListNeitherWritesNorSyncsIt) {
    const Bytes current = imageOf(customList());
    Bytes changed = current;
    changed[100] ^= 1;
    struct Case {
        const char* name;
        std::optional<Bytes> before;
        int writes;
        int syncs;  // fdatasync of the new file, fsync of its folder
    };
    const Case cases[] = {
        {"a current list", current, 0, 0},
        {"no list: created once, not again", std::nullopt, 1, 2},
        {"one byte differs", changed, 1, 2},
        {"one byte too many", test::concat({current, {0}}), 1, 2},
        {"one byte too few", Bytes(current.begin(), current.end() - 1), 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path(kHitListFileName));
        if (c.before)
            writeBytes(path(kHitListFileName), *c.before);
        gWrites = gSyncs = 0;
        BestResultList list{};
        {
            test::InjectedFaults counted;
            counted.ops().pwrite = [](int fd, const void* b, size_t n, off_t at) -> ssize_t {
                ++gWrites;
                return ::pwrite(fd, b, n, at);
            };
            counted.ops().ftruncate = [](int fd, off_t n) {
                ++gWrites;
                return ::ftruncate(fd, n);
            };
            counted.ops().fdatasync = [](int fd) {
                ++gSyncs;
                return ::fdatasync(fd);
            };
            counted.ops().fsync = [](int fd) {
                ++gSyncs;
                return ::fsync(fd);
            };
            // A short list is reported at load, and the rewrite that follows mends it.
            test::outcome([&] { loadBestResults(path(kHitListFileName), list); });
            if (c.before)
                list = customList();
            EXPECT_EQ(test::outcome([&] { writeBestResults(path(kHitListFileName), list); }), "ok");
        }
        EXPECT_EQ(gWrites, c.writes);
        EXPECT_EQ(gSyncs, c.syncs);
        EXPECT_EQ(readBytes(path(kHitListFileName)), imageOf(list));
        EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace kerbona::data
