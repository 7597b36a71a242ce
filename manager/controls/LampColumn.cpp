/*
 * Works out the geometry and colour zones of a column of lamps and moves its lit top and held
 * peak. Lamp 0 is at the bottom. Rise lights lamps up to a target, HoldPeak marks the top reached,
 * and each Fall lowers the top by one lamp and counts the hold down.
 */
#include "manager/controls/LampColumn.h"

#include <algorithm>

#include "manager/controls/MathX.h"

namespace {
// Neighbouring lamps share one pixel row: height 5 gives a pitch of 4. The lower bound of 2 keeps
// the pitch at least 1, since LampCount divides by it.
int Pitch(int lumiHeight) { return std::max(lumiHeight, 2) - 1; }
}  // namespace

int LampCount(int height, int lumiHeight) { return std::max(height, 0) / Pitch(lumiHeight); }

int LampTop(int height, int lumiHeight, int index) {
  return height - lumiHeight - 2 - index * Pitch(lumiHeight);
}

bool LampCountFits(int count, int height, int lumiHeight) {
  const int pitch = Pitch(lumiHeight);
  return count * pitch + 2 <= height && height < (count + 1) * pitch + 2;
}

// Red is served first and orange gets what is left. With 10 lamps, 2 red and 3 orange, lamps 9 and
// 8 are red, 7 to 5 orange and the rest green.
TLampZone ZoneOf(int index, int count, int numRed, int numOrange) {
  const int red = std::clamp(numRed, 0, std::max(count, 0));
  const int orange = std::clamp(numOrange, 0, std::max(count, 0) - red);
  const int fromTop = count - 1 - index;
  if (fromTop < red) return TLampZone::Red;
  if (fromTop < red + orange) return TLampZone::Orange;
  return TLampZone::Green;
}

int TLampColumn::TargetOf(int level, int levelMax) const {
  if (levelMax <= 0) return -1;
  return Round(static_cast<double>(level) / levelMax * (count_ - 1));
}

void TLampColumn::Rise(int target) {
  if (target <= top_) return;
  Switch(top_, target, true);
  top_ = target;
}

void TLampColumn::HoldPeak(int holdTicks) {
  if (top_ < peak_) return;
  peak_ = top_;
  hold_ = holdTicks;
}

void TLampColumn::Fall() {
  if (top_ > 0) {
    // Keeps the peak lamp lit while the column sinks below it: with top and peak at 5, lamp 4 goes
    // dark and the top becomes 4.
    const bool peakOnTop = peak_ != 0 && peak_ <= top_;
    const int lamp = peakOnTop ? top_ - 1 : top_;
    Switch(lamp, lamp, false);
    --top_;
  } else {
    Switch(0, 0, false);
  }
  // A hold of 3 darkens the peak lamp on the third call; a hold of 0 is not counted down.
  if (hold_ > 0 && --hold_ == 0) {
    Switch(peak_, peak_, false);
    peak_ = 0;
  }
}

void TLampColumn::Switch(int first, int last, bool on) const {
  // After a rebuild to fewer lamps the top or the peak may lie above the column.
  first = std::max(first, 0);
  last = std::min(last, count_ - 1);
  if (first <= last) lamps_.Switch(first, last, on);
}
