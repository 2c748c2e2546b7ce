// The production source of chance: a Mersenne Twister reseeded from the time of day.
#include "core/random.h"

#include <chrono>

namespace kerbona::core {

void SystemRandom::reseed() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    engine_.seed(static_cast<std::mt19937::result_type>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    one_to_ten_.reset();
}

int SystemRandom::draw() {
    return one_to_ten_(engine_);
}

}  // namespace kerbona::core
