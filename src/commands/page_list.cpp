#include "commands/page_list.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "store/memo_json.h"

namespace norvane {
namespace {

using nlohmann::json;

// Whether each memo's sort_order is its place in its group, as the canonical
// order numbers them.
bool numbered_by_place(const MemoList& memos)
{
    std::int64_t pinned = 0;
    std::int64_t unpinned = 0;
    for (const Memo& memo : memos) {
        std::int64_t& next = memo.pinned ? pinned : unpinned;
        if (memo.sort_order != next++) return false;
    }
    return true;
}

bool same_but_place(const Memo& a, const Memo& b)
{
    return a.id == b.id && a.title == b.title && a.content == b.content && a.color == b.color &&
           a.completed == b.completed && a.use_count == b.use_count && a.pinned == b.pinned &&
           a.created_at == b.created_at && a.updated_at == b.updated_at;
}

std::string whole_list(std::uint64_t version, const MemoList& memos)
{
    return "{\"version\":" + std::to_string(version) + ",\"memos\":" + to_reply_text(memos) + "}";
}

// A change set's text; `order` is the new list when its order changed.
std::string change_set_text(std::uint64_t base, std::uint64_t version, bool renumbered, const std::string& changed,
                            const std::string& removed, const MemoList* order)
{
    std::string out = "{\"base\":" + std::to_string(base) + ",\"version\":" + std::to_string(version) +
                      ",\"renumbered\":" + (renumbered ? "true" : "false") + ",\"changed\":[" + changed +
                      "],\"removed\":[" + removed + "]";
    if (order != nullptr) {
        // Room for every id with its quotation marks and comma, unless one needs escapes.
        std::size_t room = out.size() + 12;
        for (const Memo& memo : *order) room += memo.id.size() + 3;
        out.reserve(room);
        out += ",\"order\":[";
        for (std::size_t i = 0; i < order->size(); ++i) {
            if (i > 0) out += ',';
            append_json_string(out, (*order)[i].id);
        }
        out += ']';
    }
    out += '}';
    return out;
}

// A memo of `after` that `before` does not hold.
constexpr std::size_t k_new = static_cast<std::size_t>(-1);

// Matches each memo of `after` to its place in `before` by id into `places`;
// false when an id is twice in either list.
bool match_by_id(const MemoList& before, const MemoList& after, std::vector<std::size_t>& places)
{
    std::unordered_map<std::string_view, std::size_t> was_at;
    was_at.reserve(before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (!was_at.emplace(before[i].id, i).second) return false;
    }
    // A place taken twice, or a new id twice, is an id twice in `after`.
    std::vector<char> taken(before.size(), 0);
    std::unordered_set<std::string_view> added;
    for (std::size_t i = 0; i < after.size(); ++i) {
        auto found = was_at.find(after[i].id);
        if (found == was_at.end()) {
            if (!added.insert(after[i].id).second) return false;
            places[i] = k_new;
        } else {
            if (taken[found->second] != 0) return false;
            taken[found->second] = 1;
            places[i] = found->second;
        }
    }
    return true;
}

// The same for a `before` known to hold each id once, sparing most lookups: a
// memo of `after` that is the very memo `before` shares at the same place is
// matched there, and only the rest of `before` is indexed by id. Gives up on
// a memo not found among the rest, which is new or an id twice; then every id
// has to be looked at.
bool match_mostly_in_place(const MemoList& before, const MemoList& after, std::vector<std::size_t>& places)
{
    std::vector<char> taken(before.size(), 0);
    const std::size_t common = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        places[i] = i < common && &before.entry(i) == &after.entry(i) ? i : k_new;
        if (places[i] != k_new) taken[i] = 1;
    }
    std::unordered_map<std::string_view, std::size_t> rest;
    for (std::size_t place = 0; place < before.size(); ++place) {
        if (taken[place] == 0) rest.emplace(before[place].id, place);
    }
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (places[i] != k_new) continue;
        auto found = rest.find(after[i].id);
        if (found == rest.end() || taken[found->second] != 0) return false;
        taken[found->second] = 1;
        places[i] = found->second;
    }
    return true;
}

// The change from `before` to `after`, or nothing when it cannot be told as
// one (an id twice in a list). `before_unique` says that `before` is known to
// hold each id once.
std::optional<std::string> change_set(std::uint64_t base, std::uint64_t version, const MemoList& before,
                                      const MemoList& after, bool before_unique)
{
    std::vector<std::size_t> places(after.size(), k_new);
    if (!(before_unique && match_mostly_in_place(before, after, places)) && !match_by_id(before, after, places)) {
        return std::nullopt;
    }
    const bool renumbered = numbered_by_place(after);

    // The order stays when nothing was added and the places keep rising.
    std::vector<char> kept(before.size(), 0);
    bool reordered = false;
    std::size_t last_place = 0;
    std::string changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::size_t place = places[i];
        bool differs = true;
        if (place == k_new) {
            reordered = true;
        } else {
            kept[place] = 1;
            if (place < last_place) reordered = true;
            last_place = place;
            const Memo& old = before[place];
            differs = &before.entry(place) != &after.entry(i) &&
                      !(renumbered ? same_but_place(old, after[i]) : old == after[i]);
        }
        if (differs) {
            if (!changed.empty()) changed += ',';
            changed += to_reply_text(after[i]);
        }
    }
    std::string removed;
    for (std::size_t place = 0; place < before.size(); ++place) {
        if (kept[place] != 0) continue;
        if (!removed.empty()) removed += ',';
        append_json_string(removed, before[place].id);
    }

    return change_set_text(base, version, renumbered, changed, removed, reordered ? &after : nullptr);
}

// The change from `before` to `after` when both hold the same ids in the same
// order, found by walking the two side by side, or nothing when they do not.
// Nearly every command keeps the order (a copy, an edit, a colour), and this
// spares hashing every id of both lists. `before` holds each id once, so
// `after` does too.
std::optional<std::string> change_in_place(std::uint64_t base, std::uint64_t version, const MemoList& before,
                                           const MemoList& after)
{
    if (before.size() != after.size()) return std::nullopt;
    const bool renumbered = numbered_by_place(after);
    std::string changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (&before.entry(i) == &after.entry(i)) continue;
        const Memo& old = before[i];
        const Memo& now = after[i];
        if (old.id != now.id) return std::nullopt;
        if (renumbered ? same_but_place(old, now) : old == now) continue;
        if (!changed.empty()) changed += ',';
        changed += to_reply_text(now);
    }
    return change_set_text(base, version, renumbered, changed, {}, nullptr);
}

class PageListReply final : public Responder {
public:
    PageListReply(PageList& list, std::optional<std::uint64_t> held, std::shared_ptr<Responder> inner)
        : m_list(list), m_held(held), m_inner(std::move(inner))
    {
    }
    void resolve(std::string json_text) override { m_inner->resolve(std::move(json_text)); }
    void reject(std::string json_text) override { m_inner->reject(std::move(json_text)); }
    void resolve_memos(MemoList memos) override { m_inner->resolve(m_list.reply_for(m_held, std::move(memos))); }

private:
    PageList& m_list;
    std::optional<std::uint64_t> m_held;
    std::shared_ptr<Responder> m_inner;
};

}  // namespace

PageHeld read_page_held(const json& call)
{
    auto found = call.find("held");
    if (found == call.end()) return {};
    if (found->is_number_unsigned()) return {true, found->get<std::uint64_t>()};
    return {true, std::nullopt};
}

std::string PageList::reply_for(std::optional<std::uint64_t> held, MemoList memos)
{
    std::lock_guard lock(m_mutex);
    std::optional<std::string> reply;
    // A page that names an earlier version handed it has calls in flight
    // whose replies, ahead of this one, bring it to the version handed last;
    // the change set starts there, and the page applies it only when it does.
    if (m_version != 0 && held && *held != 0 && *held <= m_version) {
        const std::uint64_t next = memos == m_handed ? m_version : m_version + 1;
        if (m_handed_ids_unique) reply = change_in_place(m_version, next, m_handed, memos);
        if (!reply) reply = change_set(m_version, next, m_handed, memos, m_handed_ids_unique);
        if (reply) m_version = next;
    }
    // A change set, made either way, tells that the ids are unique; the whole
    // list has not been looked at for that.
    m_handed_ids_unique = reply.has_value();
    if (!reply) reply = whole_list(++m_version, memos);
    m_handed = std::move(memos);
    return std::move(*reply);
}

std::shared_ptr<Responder> page_list_reply(PageList& list, PageHeld held, std::shared_ptr<Responder> inner)
{
    if (!held.takes_versions) return inner;
    return std::make_shared<PageListReply>(list, held.version, std::move(inner));
}

}  // namespace norvane
