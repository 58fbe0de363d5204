/*
 * Reduces a batch of changed file names to at most one notice for the page, the store file taking
 * precedence over conflict copies.
 */
#include "shell/desktop/store_watch.h"

#include <algorithm>
#include <cctype>

#include "store/conflict_copies.h"

namespace norvane::desktop {
namespace {

// Letter case is not looked at, as on Windows.
bool names_store_file(std::string_view name)
{
    constexpr std::string_view store = "memos.json";
    return std::ranges::equal(name, store, [](char a, char b) {
        // Only `a` is lowered, so `store` must stay lower case; the cast keeps negative chars out
        // of tolower, where they are undefined.
        return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
}

}  // namespace

std::optional<std::string_view> store_change_for_page(const StoreLocation& location, MemoState& state,
                                                      const std::vector<std::string>& names)
{
    // An empty list sets both flags, so the answer is "copies" even when the store file has not
    // moved on.
    const bool any = names.empty();
    const bool store = any || std::ranges::any_of(names, names_store_file);
    const bool copies = any || std::ranges::any_of(names, [](const std::string& name) {
                            return is_conflict_copy_name(name);
                        });
    // The identity tells another program's write from ours.
    if (store && store_file_moved_on(location, state)) return "memos";
    if (copies) return "copies";
    return std::nullopt;
}

}  // namespace norvane::desktop
