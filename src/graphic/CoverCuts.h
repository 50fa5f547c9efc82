#pragma once

// Screen rectangles that an opaque draw still to come this frame will cover, each promised
// by the object that draws it: whatever earlier draws put there is never seen, so they leave
// those pixels out (the renderer draws them in bands around the cuts by the scissor).

#include <cstdint>

// Pixels left..right-1 by top..bottom-1 of the target, y down.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    bool empty() const { return right <= left || bottom <= top; }
    bool contains(const PixelRect& r) const
    {
        return r.empty() || (left <= r.left && top <= r.top && right >= r.right && bottom >= r.bottom);
    }
    PixelRect intersect(const PixelRect& r) const
    {
        return {left > r.left ? left : r.left, top > r.top ? top : r.top, right < r.right ? right : r.right,
                bottom < r.bottom ? bottom : r.bottom};
    }
};

class CoverCuts {
public:
    static constexpr int kMaxCuts = 8;
    // Bands of one area around every cut, merged down the area: never more than this.
    static constexpr int kMaxBands = (2 * kMaxCuts + 1) * (kMaxCuts + 1);

    // Promise that `owner` will cover `rect` opaquely later this frame. False (nothing kept)
    // for an empty rectangle, an owner already promising, or when the table is full.
    bool add(const void* owner, const PixelRect& rect);
    // The rectangle `owner` promised (null when none).
    const PixelRect* find(const void* owner) const;
    // Withdraw `owner`'s promise (its cover has drawn, or cannot).
    void remove(const void* owner);
    void clear() { count_ = 0; }
    int count() const { return count_; }
    const void* owner(int i) const { return owners_[i]; }

    // Fill `out` with rectangles that together are `area` without every cut (none overlap);
    // returns how many. `area` not touching a cut gives itself alone.
    int bandsOutside(const PixelRect& area, PixelRect* out) const;
    // Whether any cut shares a pixel with `area`.
    bool touches(const PixelRect& area) const;

private:
    const void* owners_[kMaxCuts] = {};
    PixelRect rects_[kMaxCuts];
    int count_ = 0;
};
