// A rewrite of the best-results file killed at any moment leaves the old list or the new one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "data/hitlist.h"
#include "support.h"

namespace kerbona::data {
namespace {

using test::Bytes;
using test::imageOf;

class CrashSafety : public test::DataDirTest {};

TEST_F(CrashSafety, KillingRewritesAtRandomMomentsNeverTearsTheList) {
    const auto file = path(kHitListFileName);
    const BestResultList a = defaultBestResults();
    BestResultList b = defaultBestResults();
    insertResult(b, 1, "\xC3\x9Aj bajnok", 5, 1, 12, 34, 9999);
    writeBestResults(file, a);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    constexpr int kRounds = 300;
    int sawA = 0, sawB = 0;
    for (int round = 0; round < kRounds; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (bool flip = false;; flip = !flip) {
                try {
                    writeBestResults(file, flip ? a : b);
                } catch (...) {
                    ::_exit(3);
                }
            }
        }
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status))
            << "the rewriting child stopped by itself in round " << round;

        Bytes now = test::readBytes(file);
        if (now == imageOf(a)) {
            ++sawA;
        } else if (now == imageOf(b)) {
            ++sawB;
        } else {
            FAIL() << "round " << round << ": a torn file of " << now.size() << " bytes";
        }
    }
    // Both lists turn up, so the kills really landed among the rewrites.
    EXPECT_GT(sawA, 0);
    EXPECT_GT(sawB, 0);

    // Whatever the kills left beside the file is cleared at the next start.
    removeRewriteLeftovers(file);
    EXPECT_EQ(test::otherEntries(dir(), {kHitListFileName}), std::vector<std::string>{});
}

}  // namespace
}  // namespace kerbona::data
