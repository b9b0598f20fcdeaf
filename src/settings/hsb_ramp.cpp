/*
 * Walks once round the colour circle in n steps and converts each hue, at full brightness, to a
 * packed RGB value. Saturation sets how far the weaker channels drop below 255.
 */
#include "settings/hsb_ramp.h"

#include <algorithm>
#include <cmath>

namespace quillmoor {

std::vector<uint32_t> hsbRamp(float saturation, int32_t n) {
    n = std::clamp(n, 1, 256);
    const double s = saturation;
    const double brightness = 1.0;
    std::vector<uint32_t> colours;
    colours.reserve(size_t(n));
    double hue = 0.0;
    for (int32_t k = 0; k < n; ++k) {
        // Always in 0..6: the whole part picks the sector, the fraction says how far the hue has
        // moved through it.
        const double f = (hue - std::floor(hue)) * 6.0;
        const int sector = int(std::floor(f));
        const double frac = f - sector;
        const double v = brightness * 255.0;
        const auto p = uint32_t(std::trunc((1.0 - s) * v));
        const auto q = uint32_t(std::trunc((1.0 - frac * s) * v));
        // With saturation 1 and n = 8, the second hue is 0.125, so f is 0.75 and t is 191.25 cut
        // to 191: colour 0xFFBF00.
        const auto t = uint32_t(std::trunc((1.0 - (1.0 - frac) * s) * v));
        const auto V = uint32_t(std::trunc(v));
        uint32_t r = 0, g = 0, b = 0;
        switch (sector) {
            case 0: r = V, g = t, b = p; break;
            case 1: r = q, g = V, b = p; break;
            case 2: r = p, g = V, b = t; break;
            case 3: r = p, g = q, b = V; break;
            case 4: r = t, g = p, b = V; break;
            default: r = V, g = p, b = q; break;
        }
        colours.push_back(r << 16 | g << 8 | b);
        hue += 1.0 / n;  // accumulated, as the historical ramp did
    }
    return colours;
}

}  // namespace quillmoor
