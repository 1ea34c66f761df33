/*
 * Chooses where a dialog opens. It tries candidate positions built from the sides of the covering
 * windows and the work area. Each candidate is scored first by how much the covers overlap it,
 * then by its distance from the wanted place.
 */
#include "ui/ClearPlace.h"

#include <algorithm>

namespace kv {

namespace {

// The overlap is summed per cover, so a spot under two overlapping covers counts the shared pixels
// twice.
long long CoveredArea(const Rect& r, const std::vector<Rect>& covers) {
  long long sum = 0;
  for (const Rect& c : covers) sum += OverlapArea(r, c);
  return sum;
}

// A start that keeps a length inside [low, high); a length too large starts at low.
int Held(int start, int length, int low, int high) { return std::max(low, std::min(start, high - length)); }

}  // namespace

long long OverlapArea(const Rect& a, const Rect& b) {
  const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

Rect PlaceClearOf(const Rect& wanted, const Rect& area, const std::vector<Rect>& covers) {
  if (CoveredArea(wanted, covers) == 0) return wanted;
  const int w = wanted.Width();
  const int h = wanted.Height();
  // Candidate lefts are the wanted left, flush against either side of the area, and just right or
  // just left of each cover. With n covers this gives (3+2n)² places, for example 25 for one
  // cover.
  std::vector<int> xs{wanted.left, area.left, area.right - w};
  std::vector<int> ys{wanted.top, area.top, area.bottom - h};
  for (const Rect& c : covers) {
    xs.insert(xs.end(), {c.right, c.left - w});
    ys.insert(ys.end(), {c.bottom, c.top - h});
  }
  Rect best{};
  long long bestCovered = -1;
  long long bestDistance = 0;
  for (int x : xs) {
    for (int y : ys) {
      // Held clamps each candidate into the area, so a candidate computed outside the area still
      // yields a place inside it.
      const Rect place = wanted.MovedTo(Held(x, w, area.left, area.right), Held(y, h, area.top, area.bottom));
      const long long covered = CoveredArea(place, covers);
      const long long dx = place.left - wanted.left;
      const long long dy = place.top - wanted.top;
      const long long distance = dx * dx + dy * dy;
      // The comparisons are strict, so among equal scores the candidate met first stays chosen.
      if (bestCovered < 0 || covered < bestCovered || (covered == bestCovered && distance < bestDistance)) {
        best = place;
        bestCovered = covered;
        bestDistance = distance;
      }
    }
  }
  return best;
}

}  // namespace kv
