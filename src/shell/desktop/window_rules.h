#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace norvane::desktop {

// The main window's inner size when it opens, in logical pixels; the toolkit
// scales it by the monitor's scale factor.
inline constexpr int k_default_width = 1200;
inline constexpr int k_default_height = 860;

// No side of the inner size may exceed this many physical pixels (the X11 limit).
inline constexpr int k_largest_side = 32767;

// An inner size in physical pixels: what the page sets and what it is told on a resize.
struct PhysicalSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

// The size the page asks for with setInnerSize: both sides numbers from 1 to
// k_largest_side (fractions rounded); anything else is refused with a text.
Result<PhysicalSize> requested_inner_size(const nlohmann::json& width, const nlohmann::json& height);

// `wanted` made to fit inside `area` (the screen's work area the window is on),
// side by side; a side that fits is kept.
PhysicalSize fit_within(PhysicalSize wanted, PhysicalSize area);

// One side converted between physical and logical pixels at `scale` (physical
// pixels per logical pixel, at least 1 on every toolkit); never below 1 pixel.
int to_logical(int physical, double scale);
int to_physical(int logical, double scale);

// Remembers the last size told to the page, so that each size is told once
// although toolkits report the same size several times.
class ResizeReports {
public:
    // True when `size` differs from the last size told (and remembers it).
    bool changed(PhysicalSize size);

private:
    std::optional<PhysicalSize> m_last;
};

}  // namespace norvane::desktop
