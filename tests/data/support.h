// Test helpers for the data layer: a private directory per test, file bytes, an unprivileged
// child process, a full file system and injected faults.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/fileops.h"
#include "data/hitlist.h"

namespace kerbona::data::test {

using Bytes = std::vector<std::uint8_t>;

// Each test works in a fresh directory of its own, removed afterwards.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path path(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

Bytes readBytes(const std::filesystem::path& file);
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);
Bytes concat(std::initializer_list<Bytes> parts);
Bytes repeat(std::uint8_t value, std::size_t count);
// The 280 bytes a list is stored as.
Bytes imageOf(const BestResultList& list);
// The settings record the built-in values are saved as into a fresh record (whose known bytes a
// test of the settings file pins).
Bytes builtInSettingsImage();
// The names in dir other than the given ones.
std::vector<std::string> otherEntries(const std::filesystem::path& dir,
                                      std::initializer_list<std::string> known);

// Runs body in a child process and returns what it returned; "crashed" when it died.
std::string inChild(const std::function<std::string()>& body);
// The same as the unprivileged user "nobody", so permissions bite even when the tests run as
// root. prepare runs first, still privileged, in the child.
std::string asNobody(const std::function<std::string()>& body);
void chownToNobody(const std::filesystem::path& p);
// Runs body in a child whose dir is a tmpfs of a few pages that is already full (holding only
// what seed put there first). Returns "skip: <why>" when no file system can be mounted here.
std::string onFullDisk(const std::filesystem::path& dir,
                       const std::function<void(const std::filesystem::path&)>& seed,
                       const std::function<std::string()>& body);

// Fills the file system under dir to the last block (with "filler2").
void fillUp(const std::filesystem::path& dir);

// Describes what a call did: "ok" or "IoError: <text>".
std::string outcome(const std::function<void()>& call);

// Replaces file calls for one test and puts the real ones back afterwards.
class InjectedFaults {
public:
    InjectedFaults() = default;
    InjectedFaults(const InjectedFaults&) = delete;
    InjectedFaults& operator=(const InjectedFaults&) = delete;
    ~InjectedFaults() { fileOps() = systemFileOps(); }
    FileOps& ops() { return fileOps(); }
};

// Makes a listening Unix socket at p (the socket stays; the descriptor is closed).
void makeSocket(const std::filesystem::path& p);

// Something other than a regular file to put in a data file's place.
struct NotAFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    std::filesystem::file_type type;
};
// A pipe, a socket and a symbolic link to device.
std::vector<NotAFile> notRegularFiles(const char* device);
// A group other than the process's own that it may give its files: any group for root, else one
// of the user's supplementary groups; none when the user has no other.
std::optional<gid_t> otherGroup();

// Whether fd refers to a temporary file of a rewrite.
bool isTempFd(int fd);

}  // namespace kerbona::data::test
