// The game's source of chance: whole numbers 1 to 10, reseeded at every new game.
#pragma once

#include <random>

namespace kerbona::core {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    virtual int draw() = 0;  // 1..10, each with equal chance
};

class SystemRandom final : public RandomSource {
public:
    void reseed() override;
    int draw() override;

private:
    std::mt19937 engine_{std::random_device{}()};
    std::uniform_int_distribution<int> one_to_ten_{1, 10};
};

}  // namespace kerbona::core
