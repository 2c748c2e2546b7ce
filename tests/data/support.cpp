// Test helpers for the data layer: private directories, child processes, a full file system.
#include "support.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "data/fileio.h"
#include "data/hitlist.h"
#include "data/ioerror.h"
#include "data/settingsfile.h"

namespace kerbona::data::test {

namespace fs = std::filesystem;

// If mkdtemp fails, the assertion leaves dir_ empty and the test body is skipped, but TearDown
// still runs on that empty path.
void DataDirTest::SetUp() {
    // mkdtemp overwrites the six X's in place, so the template has to be a writable string of our
    // own; it then holds the real path.
    std::string tmpl = (fs::temp_directory_path() / "kerbona-data-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    dir_ = tmpl;
}

void DataDirTest::TearDown() {
    std::error_code ec;
    // A test may have taken permissions away from the directory itself, and without write and
    // search permission remove_all could not empty it. Both calls take an error code, so a failure
    // here does not throw.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
}

// A file that cannot be opened yields an empty vector, just like an empty file; callers that care
// must check for existence themselves.
Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A fatal assertion returns from this helper alone, so the calling test carries on unless it
    // checks for the failure.
    ASSERT_TRUE(out.good()) << file;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes repeat(std::uint8_t value, std::size_t count) {
    return Bytes(count, value);
}

// Looks at one level of dir, in whatever order the system lists it, so a caller expecting several
// names should not rely on their order.
std::vector<std::string> otherEntries(const fs::path& dir,
                                      std::initializer_list<std::string> known) {
    std::vector<std::string> others;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            others.push_back(name);
    }
    return others;
}

namespace {

// The child reports through a pipe; anything it throws becomes its report.
std::string runChild(const std::function<std::string()>& body) {
    int p[2];
    if (::pipe(p) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    // The child works on a copy of the parent's memory: what body changes in captured variables is
    // lost, and the returned string is all that comes back.
    pid_t pid = ::fork();
    if (pid < 0)
        return std::string("fork: ") + std::strerror(errno);
    if (pid == 0) {
        ::close(p[0]);
        std::string report;
        try {
            report = body();
        } catch (const std::exception& e) {
            report = std::string("exception: ") + e.what();
        }
        // The child leaves through _exit, which skips exit handlers and does not flush stream
        // buffers inherited from the parent, so nothing buffered before the fork is written twice.
        ssize_t ignored = ::write(p[1], report.data(), report.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(p[1]);
    std::string report;
    char buf[256];
    // Reading ends when the last write end closes, hence the parent closes its own first. It also
    // has to come before waitpid: a child with a report larger than the pipe would block in write
    // and never exit.
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(p[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal or ended with another exit code loses its report, even if part of
    // it arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "crashed";
    return report;
}

// The result points into static storage that a later lookup may overwrite; it is null when the
// system has no such user.
passwd* nobody() {
    return ::getpwnam("nobody");
}

// Writes file until the file system is full; "" on success, else what went wrong.
std::string fill(const fs::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return std::string("filler: ") + std::strerror(errno);
    char block[512] = {};
    // A short write still counts as progress; the loop ends at the following call, which fails and
    // sets errno. The file is left in place, since it is what holds the space.
    while (::write(fd, block, sizeof block) > 0) {
    }
    // Saved first, because close may change errno.
    int err = errno;
    ::close(fd);
    return err == ENOSPC ? "" : std::string("filling: ") + std::strerror(err);
}

}  // namespace

std::string inChild(const std::function<std::string()>& body) {
    return runChild(body);
}

std::string asNobody(const std::function<std::string()>& body) {
    return runChild([&]() -> std::string {
        // Without root there is no identity to switch to, and body runs as the current user, whom
        // permissions bind already.
        if (::geteuid() == 0) {
            passwd* pw = nobody();
            if (pw == nullptr)
                return "no user nobody";
            // The order matters: dropping the groups and changing the group id need root's
            // privileges, which setuid gives up for good. A failure of any of the three is
            // reported under the same prefix.
            if (::setgroups(0, nullptr) != 0 || ::setgid(pw->pw_gid) != 0 ||
                ::setuid(pw->pw_uid) != 0) {
                return std::string("setuid: ") + std::strerror(errno);
            }
        }
        return body();
    });
}

void chownToNobody(const fs::path& p) {
    if (::geteuid() != 0)
        return;  // an ordinary user already owns what it made
    passwd* pw = nobody();
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(::chown(p.c_str(), pw->pw_uid, pw->pw_gid), 0) << std::strerror(errno);
}

namespace {

bool writeProcFile(const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    // Flushing makes the kernel accept or refuse the text now; left to the destructor, a refusal
    // would go unnoticed. The short text also leaves the buffer in one write, as the id maps
    // require.
    out.flush();
    return out.good();
}

// The mount point that holds p: the longest mount point of /proc/self/mountinfo above it.
fs::path mountPointOf(const fs::path& p) {
    std::ifstream info("/proc/self/mountinfo");
    std::string line, best = "/";
    while (std::getline(info, line)) {
        // Fields: id, parent, major:minor, root, mount point, ...
        std::istringstream fields(line);
        std::string id, parent, dev, root, point;
        fields >> id >> parent >> dev >> root >> point;
        const std::string path = p.string();
        // The character after the prefix must be a slash: "/tmp/a" is not above "/tmp/ab", whose
        // character at index 6 is 'b'. The index is valid because an equal path was accepted
        // before.
        const bool above = path == point || (path.rfind(point, 0) == 0 &&
                                             (point == "/" || path[point.size()] == '/'));
        if (above && point.size() > best.size())
            best = point;
    }
    return best;
}

// A mount namespace of the child's own in which mounts do not reach the rest of the system;
// "" when it is in place, else why not.
std::string privateMounts(const fs::path& dir) {
    std::string why;
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
        // An ordinary user may still own a user namespace and mount inside it.
        const uid_t uid = ::geteuid();
        // Both ids are read before unshare, since inside a new user namespace they show as the
        // overflow id until the maps are written.
        const gid_t gid = ::getegid();
        // Asked for together, the user namespace is made first and owns the mount namespace, which
        // gives the process the right to mount in it.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return why + "; unshare(CLONE_NEWUSER | CLONE_NEWNS): " + std::strerror(errno);
        // An unprivileged process must deny setgroups before it may write gid_map. The line "1000
        // 1000 1" maps one id, 1000 inside to 1000 outside, so file ownership looks unchanged.
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map",
                           std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map",
                           std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            return why + "; mapping the user namespace failed";
        }
    }
    // A new mount namespace inherits shared propagation, through which the tmpfs could appear
    // outside; marking the whole tree private cuts that.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return "";
    // In a chroot "/" is no mount point (EINVAL); the mount that holds dir may still be one.
    why = std::string("making / private: ") + std::strerror(errno);
    const fs::path point = mountPointOf(dir);
    if (point != "/" && ::mount("none", point.c_str(), nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        return "";
    return why + (point == "/"
                      ? std::string(", and no other mount holds ") + dir.string()
                      : "; making " + point.string() + " private: " + std::strerror(errno));
}

}  // namespace

std::string onFullDisk(const fs::path& dir, const std::function<void(const fs::path&)>& seed,
                       const std::function<std::string()>& body) {
    return runChild([&]() -> std::string {
        // A mount namespace of the child's own, so the tmpfs vanishes with it whatever happens.
        std::string why = privateMounts(dir);
        if (!why.empty())
            return "skip: no private mount namespace: " + why;
        // Mounting hides what dir held before, so seed has to run afterwards. With pages of 4 KiB,
        // 64k is 16 pages, which the filler uses up quickly.
        if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            return std::string("skip: mount tmpfs: ") + std::strerror(errno);
        }
        // Seeding comes before filling, as there would be no room left for it later. A filling
        // error is returned without the "skip: " prefix, so it does not pass for a missing
        // facility.
        seed(dir);
        std::string filled = fill(dir / "filler");
        if (!filled.empty())
            return filled;
        return body();
    });
}

void makeSocket(const fs::path& p) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating zero that strcpy adds.
    ASSERT_LT(p.string().size(), sizeof addr.sun_path);
    std::strcpy(addr.sun_path, p.c_str());
    // bind creates the entry in the file system, and closing the descriptor does not remove it.
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int err = errno;
    ::close(fd);
    ASSERT_EQ(bound, 0) << std::strerror(err);
}

// The device pointer is captured as it is, so the string must outlive the returned functions. The
// link's type is that of its target, as fs::status reports it by following links.
std::vector<NotAFile> notRegularFiles(const char* device) {
    return {
        {"pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
         fs::file_type::fifo},
        {"socket", makeSocket, fs::file_type::socket},
        {"link to a device", [device](const fs::path& p) { fs::create_symlink(device, p); },
         fs::file_type::character},
    };
}

std::optional<gid_t> otherGroup() {
    if (::geteuid() == 0) {
        if (group* g = ::getgrnam("users"))
            return g->gr_gid;
        // Root may give a file to a group number that has no name, so this works without the
        // entry.
        return static_cast<gid_t>(100);
    }
    const int n = ::getgroups(0, nullptr);
    // getgroups returns -1 on failure; the clamp keeps that from becoming a huge vector size.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(n, 0)));
    if (n > 0 && ::getgroups(n, groups.data()) == n) {
        for (gid_t g : groups) {
            // The supplementary list may contain the effective group too, which would be no change
            // of group.
            if (g != ::getegid())
                return g;
        }
    }
    return std::nullopt;
}

// A second name leaves "filler" alone: opening that again would truncate it and release its
// blocks.
void fillUp(const fs::path& dir) {
    ASSERT_EQ(fill(dir / "filler2"), "");
}

// Exceptions of other types pass through; inside a child process runChild turns standard ones into
// its "exception: " report.
std::string outcome(const std::function<void()>& call) {
    try {
        call();
        return "ok";
    } catch (const IoError& e) {
        return std::string("IoError: ") + e.what();
    }
}

bool isTempFd(int fd) {
    char buf[4096];
    std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink adds no terminating zero, so the name is built from the returned length.
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return false;
    std::string name = fs::path(std::string(buf, static_cast<std::size_t>(n))).filename();
    return fileio::isTempNameOf(name, kHitListFileName) ||
           fileio::isTempNameOf(name, kSettingsFileName);
}

Bytes builtInSettingsImage() {
    const auto b = encode(recordFrom(SettingsRecord{}, SettingsInForce{}));
    return Bytes(b.begin(), b.end());
}

// The records follow one another in list order, with nothing before, between or after them.
Bytes imageOf(const BestResultList& list) {
    Bytes all;
    for (const BestResult& rec : list) {
        auto b = encode(rec);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

}  // namespace kerbona::data::test
