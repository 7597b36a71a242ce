// A column of lamps as the bar graph and the level meter drive it, without the lamps themselves:
// where the lamps sit, which colour zone each is in, and which lamps a level, a fall step or the
// end of a peak hold switches. The owner keeps the lamps and is told each run of lamps a step
// switches, so that it repaints them at once.
#pragma once

// Lamps overlap by one pixel, so each adds lumiHeight - 1 to the column; heights below 2 are
// taken as 2, so the count never divides by zero.
int LampCount(int height, int lumiHeight);
// The top of lamp index (0 at the bottom) in a column of the given height.
int LampTop(int height, int lumiHeight, int index);
// Whether lamps are still at their places for this height (only moving them is needed).
bool LampCountFits(int count, int height, int lumiHeight);

enum class TLampZone { Green, Orange, Red };
// The zone of lamp index among count lamps: red at the top, orange below; zones larger than the
// column are cut at its bottom.
TLampZone ZoneOf(int index, int count, int numRed, int numOrange);

class TLampColumn {
 public:
  class Lamps {
   public:
    // Lamps first..last (first <= last, all inside the column) go on or off.
    virtual void Switch(int first, int last, bool on) = 0;

   protected:
    ~Lamps() = default;
  };
  explicit TLampColumn(Lamps& lamps) : lamps_(lamps) {}

  int Count() const { return count_; }
  // The lamps were built again (all dark); the lit top, peak and hold count stay as they are.
  void SetCount(int count) { count_ = count; }

  int Top() const { return top_; }
  int Peak() const { return peak_; }
  int HoldLeft() const { return hold_; }

  // The lamp that a level of 0..levelMax makes the top lamp; -1 when nothing would light.
  int TargetOf(int level, int levelMax) const;
  // Lights the lamps from the lit top up to target when it lies above; never darkens.
  void Rise(int target);
  // After a level: a lit top at or above the peak becomes the peak, held for holdTicks steps.
  void HoldPeak(int holdTicks);
  // One fall step: the bar drops one lamp (keeping a peak lamp at the top lit), and the hold
  // count ages; when it runs out the peak lamp goes dark.
  void Fall();

 private:
  // Lamps outside the column are left out.
  void Switch(int first, int last, bool on) const;

  Lamps& lamps_;
  int count_ = 0;
  int top_ = 0;
  int peak_ = 0;
  int hold_ = 0;
};
