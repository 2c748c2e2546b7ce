// The ten best results, "HISCORE.DAT", and the rows of the best-results table.
#include "data/hitlist.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "data/fileio.h"
#include "data/fileops.h"
#include "data/ioerror.h"
#include "data/twodigits.h"

namespace kerbona::data {

namespace {

constexpr std::size_t kHitListFileSize = kPlaces * kHitRecSize;

std::array<std::uint8_t, kHitListFileSize> encodeList(const THitList& list) {
    std::array<std::uint8_t, kHitListFileSize> bytes{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        HitRecBytes rec = encode(list[i]);
        std::copy(rec.begin(), rec.end(), bytes.begin() + static_cast<long>(i * kHitRecSize));
    }
    return bytes;
}

// Writes the list over an open file in place: one write of the whole image at offset 0, so the
// file is never shorter than before, then the cut to 280 bytes.
void rewriteInPlace(int fd, std::span<const std::uint8_t> bytes) {
    fileio::pwriteAll(fd, bytes, 0);
    if (fileOps().ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        fileio::raise(errno);
    fileio::dataSync(fd);
}

}  // namespace

THitList DefaultHitList() {
    THitList list{};
    for (int place = 1; place <= kPlaces; ++place) {
        THitRec& rec = list[static_cast<std::size_t>(place - 1)];
        writeName(rec.Name, "- - -");
        rec.RemoveCount = 1;
        rec.RemoveInterval = 10;
        rec.Score = static_cast<std::uint16_t>(1100 - 100 * place);
    }
    return list;
}

void LoadHitList(const std::filesystem::path& file, THitList& list) {
    {
        fileio::Fd fd = fileio::openExisting(file, O_RDWR);
        if (fd) {
            for (THitRec& rec : list) {
                HitRecBytes bytes{};
                if (fileio::readFull(fd.get(), bytes.data(), bytes.size()) != bytes.size()) {
                    throw IoError("Read beyond end of file");
                }
                rec = decodeHitRec(bytes);
            }
            fd.closeChecked();
            return;
        }
    }
    // A file that is there but will not open read/write (read-only) is left exactly as it is.
    const bool absent = errno == ENOENT;
    list = DefaultHitList();
    if (absent)
        WriteHitList(file, list);
}

std::uint8_t HitRank(const THitList& list, std::int32_t score) {
    std::uint8_t rank = kPlaces + 1;
    for (int place = kPlaces; place >= 1; --place) {
        if (score > static_cast<std::int32_t>(list[static_cast<std::size_t>(place - 1)].Score)) {
            rank = static_cast<std::uint8_t>(place);
        }
    }
    return rank;
}

void InsertHit(THitList& list, std::uint8_t place, std::string_view playerName, int removeCount,
               int removeInterval, std::uint8_t mins, std::uint8_t secs, std::int32_t score) {
    if (place < 1 || place > kPlaces)
        return;
    const std::size_t at = place - 1u;
    for (std::size_t i = kPlaces - 1; i > at; --i)
        list[i] = list[i - 1];
    THitRec rec{};
    writeName(rec.Name, playerName);
    rec.RemoveCount = static_cast<std::uint8_t>(removeCount & 0xFF);
    rec.RemoveInterval = static_cast<std::uint8_t>(removeInterval & 0xFF);
    rec.Mins = mins;
    rec.Secs = secs;
    rec.Score = static_cast<std::uint16_t>(static_cast<std::uint32_t>(score) & 0xFFFF);
    list[at] = rec;
}

HitListTable HitListRows(const THitList& list) {
    HitListTable t;
    t[0] = {"", "Név", "Pont", "Mód", "Idő"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const THitRec& rec = list[i];
        t[i + 1] = {std::to_string(i + 1), readName(rec.Name), std::to_string(rec.Score),
                    std::to_string(rec.RemoveCount) + " / " + std::to_string(rec.RemoveInterval),
                    TwoDigits(rec.Mins) + ":" + TwoDigits(rec.Secs)};
    }
    return t;
}

void WriteHitList(const std::filesystem::path& file, const THitList& list) {
    const auto bytes = encodeList(list);
    struct stat st {};
    fileio::Fd fd = fileio::openExisting(file, O_RDWR, &st);
    if (!fd) {
        if (errno != ENOENT)
            return;  // read-only or not a regular file: never touched
        // A dangling symbolic link stays a link: the list is created where it leads.
        const std::filesystem::path target = fileio::creationTarget(file);
        if (target.empty())
            return;  // it cannot be created here: not reported
        fileio::TempWrite w = fileio::writeViaTemp(target, bytes, fileio::newFileMode());
        if (w.made && w.err != 0)
            fileio::raise(w.err);
        return;  // written, or it cannot be created here: not reported
    }

    struct stat link {};
    // A rename would cut a symbolic or hard link off the file the player keeps, and would give
    // the file our owner and group (a list shared by a group would shut the group out, one that
    // root rewrote would lock its owner out): such files are rewritten in place.
    const bool plainFile = ::lstat(file.c_str(), &link) == 0 && S_ISREG(link.st_mode) &&
                           link.st_ino == st.st_ino && link.st_dev == st.st_dev &&
                           st.st_nlink == 1 && st.st_uid == ::geteuid() && st.st_gid == ::getegid();
    if (plainFile) {
        fileio::TempWrite w = fileio::writeViaTemp(file, bytes, st.st_mode & 07777, &st);
        if (w.err == 0) {
            fd.closeChecked();
            return;
        }
    }
    // No temporary file could be made or moved (unwritable directory, full disk): write through
    // the open file instead.
    rewriteInPlace(fd.get(), bytes);
    fd.closeChecked();
}

void DeleteHitList(const std::filesystem::path& file) {
    // unlink(2) asks only for the directory's permission; a list this user may not write is the
    // player's to keep, and the refusal carries the system's own wording.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        fileio::raise(errno);
    if (fileOps().unlink(file.c_str()) != 0)
        fileio::raise(errno);
}

void RemoveRewriteLeftovers(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path& p = it->path();
        if (!fileio::isTempNameOf(p.filename().string(), name))
            continue;
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            continue;
        }
        fileOps().unlink(p.c_str());
    }
}

}  // namespace kerbona::data
