/*
 * Checks and converts window sizes between the page, the screen and the toolkit, and filters out
 * repeated resize reports. Only ResizeReports keeps state between calls.
 */
#include "shell/desktop/window_rules.h"

#include <algorithm>
#include <cmath>

namespace norvane::desktop {

Result<PhysicalSize> requested_inner_size(const nlohmann::json& width, const nlohmann::json& height)
{
    auto usable = [](const nlohmann::json& side) {
        // The range is tested before rounding, so 0.6 is refused although it would round to 1.
        return side.is_number() && std::isfinite(side.get<double>()) && side.get<double>() >= 1 &&
               side.get<double>() <= k_largest_side;
    };
    if (!usable(width) || !usable(height)) {
        return fail("창 크기가 올바르지 않습니다.");
    }
    return PhysicalSize{static_cast<int>(std::lround(width.get<double>())),
                        static_cast<int>(std::lround(height.get<double>()))};
}

PhysicalSize fit_within(PhysicalSize wanted, PhysicalSize area)
{
    // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when its
    // bounds cross, as with an area of width 0.
    return PhysicalSize{std::clamp(wanted.width, 1, std::max(1, area.width)),
                        std::clamp(wanted.height, 1, std::max(1, area.height))};
}

int to_logical(int physical, double scale)
{
    // Rounding can shift a round trip: at scale 1.5, 100 physical becomes 67 logical, which
    // converts back to 101.
    return std::max(1, static_cast<int>(std::lround(physical / scale)));
}

int to_physical(int logical, double scale)
{
    return std::max(1, static_cast<int>(std::lround(logical * scale)));
}

bool ResizeReports::changed(PhysicalSize size)
{
    // An empty m_last equals no size, so the first report always counts as changed.
    if (m_last == size) {
        return false;
    }
    m_last = size;
    return true;
}

}  // namespace norvane::desktop
