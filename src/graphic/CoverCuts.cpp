#include "graphic/CoverCuts.h"

#include <algorithm>

bool CoverCuts::add(const void* owner, const PixelRect& rect)
{
    if (rect.empty() || count_ >= kMaxCuts || find(owner)) return false;
    owners_[count_] = owner;
    rects_[count_] = rect;
    ++count_;
    return true;
}

const PixelRect* CoverCuts::find(const void* owner) const
{
    for (int i = 0; i < count_; ++i)
        if (owners_[i] == owner) return &rects_[i];
    return nullptr;
}

void CoverCuts::remove(const void* owner)
{
    for (int i = 0; i < count_; ++i) {
        if (owners_[i] != owner) continue;
        --count_;
        owners_[i] = owners_[count_];
        rects_[i] = rects_[count_];
        return;
    }
}

bool CoverCuts::touches(const PixelRect& area) const
{
    for (int i = 0; i < count_; ++i)
        if (!area.intersect(rects_[i]).empty()) return true;
    return false;
}

int CoverCuts::bandsOutside(const PixelRect& area, PixelRect* out) const
{
    if (area.empty()) return 0;
    // Split the area into slabs at every cut's top and bottom; in a slab every cut either
    // spans it from top to bottom or misses it, so what stays of a slab is a row of gaps.
    int ys[2 * kMaxCuts + 2];
    int nys = 0;
    ys[nys++] = area.top;
    ys[nys++] = area.bottom;
    PixelRect cuts[kMaxCuts];
    int ncuts = 0;
    for (int i = 0; i < count_ && ncuts < kMaxCuts; ++i) {
        const PixelRect c = area.intersect(rects_[i]);
        if (c.empty()) continue;
        cuts[ncuts++] = c;
        ys[nys++] = c.top;
        ys[nys++] = c.bottom;
    }
    std::sort(ys, ys + nys);
    nys = static_cast<int>(std::unique(ys, ys + nys) - ys);
    std::sort(cuts, cuts + ncuts, [](const PixelRect& a, const PixelRect& b) { return a.left < b.left; });

    int n = 0;
    for (int s = 0; s + 1 < nys; ++s) {
        const int top = ys[s], bottom = ys[s + 1];
        int x = area.left;
        const auto emit = [&](int left, int right) {
            if (right <= left) return;
            // The same gap in the slab above grows down instead of adding a band.
            for (int k = 0; k < n; ++k) {
                if (out[k].left == left && out[k].right == right && out[k].bottom == top) {
                    out[k].bottom = bottom;
                    return;
                }
            }
            out[n++] = {left, top, right, bottom};
        };
        for (int i = 0; i < ncuts; ++i) {
            if (cuts[i].top > top || cuts[i].bottom < bottom) continue;
            emit(x, cuts[i].left);
            x = std::max(x, cuts[i].right);
        }
        emit(x, area.right);
    }
    return n;
}
