// SPDX-License-Identifier: MIT
#ifndef KELVARO_UI_INFO_HISTORYANIMATION_H
#define KELVARO_UI_INFO_HISTORYANIMATION_H

#include <array>
#include <cstdint>

namespace kelvaro::ui {

// The arithmetic of the version history's rising entries, in twips. The window owns the timer and the
// boxes; it calls tick() on every timer tick, moves box i to tops[i] and stops the timer once `enabled`
// turns false.
struct HistoryAnimation
{
    static constexpr int kBoxCount = 5;
    static constexpr int kStartTop = 4000; // below the clipping frame, so every box starts out of sight
    static constexpr std::int16_t kFirstStep = 180;

    std::int16_t move_step = kFirstStep;
    std::int16_t move_index = 0;
    std::int16_t entry_count = 3;
    std::array<std::int16_t, 11> stop_top = {480, 1080, 1680};
    std::array<int, kBoxCount> tops = {kStartTop, kStartTop, kStartTop, kStartTop, kStartTop};
    bool enabled = true; // the timer's state

    // Moves the current entry one step and returns its index; returns -1 and changes nothing once the
    // animation is over.
    int tick();
};

} // namespace kelvaro::ui

#endif
