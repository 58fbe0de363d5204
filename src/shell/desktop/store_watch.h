#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/memo_state.h"
#include "store/store_file.h"

namespace norvane::desktop {

// How long the store's folder must stay quiet before its changes are looked
// at: a sync tool's write in several steps is looked at once, and the board
// still follows well within a second.
inline constexpr std::chrono::milliseconds k_store_quiet{150};

// What the page is told when files in the store's folder changed: the store
// file is not the version the board shows ("memos": the page reads the list
// again), or only copies beside it came or went ("copies": the page asks for
// them again). Nothing for our own writes and for files that are neither.
// `names` empty means any file may have changed.
std::optional<std::string_view> store_change_for_page(const StoreLocation& location, MemoState& state,
                                                      const std::vector<std::string>& names);

}  // namespace norvane::desktop
