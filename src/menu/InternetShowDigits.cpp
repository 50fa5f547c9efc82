/*
 * Splits a capped number into decimal digits, lays them out in a row of positions and sets each
 * digit as the image cell of its cast.
 */
#include "menu/InternetShowDigits.h"

#include "graphic/Flitmark/Layer.h"
#include "menu/PopupLayer.h"

namespace {

// An int32 has at most 10 decimal digits.
constexpr int32_t kMaxDigits = 10;
constexpr int8_t kEmpty = -1;

} // namespace

void internetShowDigits(const Flitmark::LayerHandle& layer, const char* const* names, int32_t count, int32_t value,
                        bool rightAligned)
{
    if (!layer || !names || count <= 0) return;
    const int32_t n = count < kMaxDigits ? count : kMaxDigits;
    // Ten digits make this 10,000,000,000, which needs 64 bits. With three casts it is 1000, so
    // 1234 is shown as 999.
    int64_t limit = 1;
    for (int32_t i = 0; i < n; ++i) limit *= 10;
    int64_t v = value < 0 ? 0 : value;
    if (v > limit - 1) v = limit - 1;

    // The digits, most significant first (0 is the single digit 0).
    int8_t digits[kMaxDigits];
    int32_t length = 0;
    do {
        digits[length++] = static_cast<int8_t>(v % 10);
        v /= 10;
    } while (v > 0 && length < kMaxDigits);
    for (int32_t i = 0; i < length / 2; ++i) {
        const int8_t t = digits[i];
        digits[i] = digits[length - 1 - i];
        digits[length - 1 - i] = t;
    }

    int8_t shown[kMaxDigits];
    for (int8_t& s : shown) s = kEmpty;
    // The cap keeps length within n, so this is never negative. Value 42 on five right-aligned
    // casts starts at 3: three hidden positions, then 4 and 2.
    const int32_t first = rightAligned ? n - length : 0;
    for (int32_t i = 0; i < length; ++i) shown[first + i] = digits[i];

    for (int32_t i = 0; i < n; ++i) {
        // Casts handled before the stop keep their new state; later ones are left untouched.
        if (!names[i]) return;
        Flitmark::CastHandle cast = layer->findCast(names[i]);
        if (!cast) return;
        if (shown[i] == kEmpty) {
            cast->setHidden(1);
            continue;
        }
        cast->setHidden(0);
        popupSetImageCell(cast, shown[i]);
    }
}
