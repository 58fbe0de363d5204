#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "store/memo.h"

namespace norvane {

// What a page says it holds when it calls a memo command. A page that says
// nothing takes the whole list as a plain array; a page that gives `held`
// (null for no list yet, or the version of the list it holds) takes versioned
// replies.
struct PageHeld {
    bool takes_versions = false;
    std::optional<std::uint64_t> version;
};

// The `held` member of a call object; any other value than a version number
// counts as holding no list.
PageHeld read_page_held(const nlohmann::json& call);

// The memo list last handed to one page, and its version. The version changes
// whenever the list handed changes, a reload of a file changed outside
// included. Replies, as JSON texts:
//
//   {"version":v,"memos":[...]}   the whole list
//   {"base":b,"version":v,"renumbered":r,"changed":[...],"removed":[...]}
//                                 the change from the list of version b:
//                                 whole records of the memos added or changed,
//                                 ids of those gone, and "order" (every id of
//                                 the new list) only when the order changed;
//                                 with renumbered true, each sort_order is the
//                                 memo's place in its group (pinned or not) and
//                                 a memo whose sort_order alone changed is not
//                                 among the changed
class PageList {
public:
    // The reply that brings a page to `memos`: a change set from the list
    // last handed when `held` is a version handed to it (an earlier one when
    // calls were in flight), else the whole list. `memos` becomes the list
    // handed.
    std::string reply_for(std::optional<std::uint64_t> held, MemoList memos);

private:
    std::mutex m_mutex;
    std::uint64_t m_version = 0;  // 0 while nothing has been handed
    MemoList m_handed;
    bool m_handed_ids_unique = false;  // known to hold each id once
};

// A responder for a call of a page holding `held`: memo lists go through
// `list` when the page takes versions, every other answer passes as it is.
std::shared_ptr<Responder> page_list_reply(PageList& list, PageHeld held, std::shared_ptr<Responder> inner);

}  // namespace norvane
