// A source of chance for the window tests: the scripted numbers first, then 1, 2, ..., 10 round.
#pragma once

#include <deque>

#include "core/random.h"

namespace kerbona::test {

class ScriptedRandom : public core::RandomSource {
public:
    std::deque<int> script;
    void reseed() override {}
    int draw() override {
        if (!script.empty()) {
            const int n = script.front();
            script.pop_front();
            return n;
        }
        next_ = next_ % 10 + 1;
        return next_;
    }

private:
    int next_ = 0;
};

}  // namespace kerbona::test
