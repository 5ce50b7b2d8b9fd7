// SPDX-License-Identifier: MIT
#include "ui/info/historyanimation.h"

#include <cmath>

namespace kelvaro::ui {

namespace {

// Independent of the floating-point environment's rounding mode: 175.5 gives 176, 171.5 gives 172.
double roundHalfToEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5)
        return floor + 1;
    if (fraction < 0.5)
        return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

} // namespace

int HistoryAnimation::tick()
{
    if (!enabled)
        return -1;
    const int i = move_index;
    tops[i] -= move_step;
    // A step of 4 becomes 0 (-0.5 rounds to even) and then stays 0, so it never turns negative.
    if (move_step > 3)
        move_step = static_cast<std::int16_t>(roundHalfToEven(move_step - 4.5));
    if (tops[i] <= stop_top[i]) {
        ++move_index;
        if (move_index >= entry_count)
            enabled = false;
        else
            move_step = kFirstStep;
    }
    return i;
}

} // namespace kelvaro::ui
