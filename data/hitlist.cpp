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

constexpr std::size_t kHitListFileSize = kPlaces * kBestResultSize;

std::array<std::uint8_t, kHitListFileSize> encodeList(const BestResultList& list) {
    std::array<std::uint8_t, kHitListFileSize> bytes{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        BestResultBytes rec = encode(list[i]);
        std::copy(rec.begin(), rec.end(), bytes.begin() + static_cast<long>(i * kBestResultSize));
    }
    return bytes;
}

// Whether the file already holds exactly these bytes: then a rewrite, and its syncs, would change
// nothing.
bool holds(int fd, std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, kHitListFileSize + 1> now{};
    std::size_t got = 0;
    while (got < now.size()) {
        const ssize_t n = fileOps().read(fd, now.data() + got, now.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), now.begin());
}

// Puts the list where f leads, without ever leaving it torn: nothing where it may not be written.
void store(fileio::DataFile& f, std::span<const std::uint8_t> bytes) {
    using State = fileio::DataFile::State;
    if (f.state == State::Closed)
        return;  // read-only, not a regular file, another user's link: never touched
    if (f.state == State::Absent) {
        fileio::TempWrite w =
            fileio::writeViaTemp(f.dir.get(), f.name, bytes, fileio::newFileMode());
        if (w.made && w.err != 0)
            fileio::raise(w.err);
        return;  // written, or it cannot be created here: not reported
    }
    if (f.readable() && holds(f.fd.get(), bytes)) {
        f.fd.closeChecked();
        return;
    }
    if (f.replaceable()) {
        fileio::TempWrite w =
            fileio::writeViaTemp(f.dir.get(), f.name, bytes, f.st.st_mode & 07777, &f.st);
        if (w.err == 0) {
            f.fd.closeChecked();
            return;
        }
    }
    // No temporary file could be made or moved (unwritable directory, full disk), or the file
    // must stay the one it is: write through the open file instead.
    fileio::rewriteInPlace(f.fd.get(), bytes);
    f.fd.closeChecked();
}

}  // namespace

BestResultList defaultBestResults() {
    BestResultList list{};
    for (int place = 1; place <= kPlaces; ++place) {
        BestResult& rec = list[static_cast<std::size_t>(place - 1)];
        writeName(rec.name, "- - -");
        rec.removeCount = 1;
        rec.removeInterval = 10;
        rec.score = static_cast<std::uint16_t>(1100 - 100 * place);
    }
    return list;
}

void loadBestResults(const std::filesystem::path& file, BestResultList& list) {
    fileio::DataFile f = fileio::openDataFile(file, true);
    if (f.readable()) {
        for (BestResult& rec : list) {
            BestResultBytes bytes{};
            if (fileio::readFull(f.fd.get(), bytes.data(), bytes.size()) != bytes.size())
                throw IoError("Read beyond end of file");
            rec = decodeBestResult(bytes);
        }
        f.fd.closeChecked();
        return;
    }
    // A file that cannot be read is made anew, as creating it would: one this user may write but
    // not read gets the default list, a read-only one is left exactly as it is.
    list = defaultBestResults();
    store(f, encodeList(list));
}

std::uint8_t rankOf(const BestResultList& list, std::int32_t score) {
    std::uint8_t rank = kNoPlace;
    for (int place = kPlaces; place >= 1; --place) {
        if (score > static_cast<std::int32_t>(list[static_cast<std::size_t>(place - 1)].score)) {
            rank = static_cast<std::uint8_t>(place);
        }
    }
    return rank;
}

void insertResult(BestResultList& list, std::uint8_t place, std::string_view playerName,
                  int removeCount, int removeInterval, std::uint8_t mins, std::uint8_t secs,
                  std::int32_t score) {
    if (place < 1 || place > kPlaces)
        return;
    const std::size_t at = place - 1u;
    for (std::size_t i = kPlaces - 1; i > at; --i)
        list[i] = list[i - 1];
    BestResult rec{};
    writeName(rec.name, playerName);
    rec.removeCount = static_cast<std::uint8_t>(removeCount & 0xFF);
    rec.removeInterval = static_cast<std::uint8_t>(removeInterval & 0xFF);
    rec.minutes = mins;
    rec.seconds = secs;
    rec.score = static_cast<std::uint16_t>(static_cast<std::uint32_t>(score) & 0xFFFF);
    list[at] = rec;
}

BestResultTable bestResultRows(const BestResultList& list) {
    BestResultTable t;
    t[0] = {"", "Név", "Pont", "Mód", "Idő"};
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BestResult& rec = list[i];
        t[i + 1] = {std::to_string(i + 1), readName(rec.name), std::to_string(rec.score),
                    std::to_string(rec.removeCount) + " / " + std::to_string(rec.removeInterval),
                    TwoDigits(rec.minutes) + ":" + TwoDigits(rec.seconds)};
    }
    return t;
}

void writeBestResults(const std::filesystem::path& file, const BestResultList& list) {
    fileio::DataFile f = fileio::openDataFile(file, true);
    store(f, encodeList(list));
}

void deleteBestResults(const std::filesystem::path& file) {
    // unlink(2) asks only for the directory's permission; a list this user may not write is the
    // player's to keep, and the refusal carries the system's own wording.
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        fileio::raise(errno);
    if (fileOps().unlinkat(AT_FDCWD, file.c_str(), 0) != 0)
        fileio::raise(errno);
}

void removeRewriteLeftovers(const std::filesystem::path& file) {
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
        fileOps().unlinkat(AT_FDCWD, p.c_str(), 0);
    }
}

}  // namespace kerbona::data
