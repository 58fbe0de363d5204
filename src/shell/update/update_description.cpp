/*
 * Turns the update server's status and body into one of three results: an offer, an empty optional
 * for no update, or a failure text. The checks run in a fixed order: status, JSON shape, the
 * fields common to all platforms, the version comparison, and last the entry for `target`. A
 * description that is not newer therefore counts as no update even when it lists no package for
 * this platform, while a malformed common field fails whatever the version.
 */
#include "shell/update/update_description.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "shell/update/transport.h"

namespace norvane::update {

Result<std::optional<Offer>> read_update_description(long status, std::string_view body, std::string_view target,
                                                     const SemVer& current)
{
    using Json = nlohmann::json;
    if (status == 204) {
        return std::optional<Offer>{};
    }
    if (status != 200) {
        return fail(status_text(status));
    }

    // With exceptions off, a syntax error comes back as a discarded value instead of being thrown,
    // so it has to be tested for here.
    Json description = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (description.is_discarded() || !description.is_object()) {
        return fail("업데이트 정보를 JSON 객체로 읽을 수 없습니다");
    }
    auto bad_field = [](std::string_view field, std::string_view what) {
        return fail("업데이트 정보의 " + std::string{field} + " 필드가 " + std::string{what});
    };

    auto version_it = description.find("version");
    if (version_it == description.end() || !version_it->is_string()) {
        return bad_field("version", "문자열이 아닙니다");
    }
    Offer offer;
    offer.update.version = version_it->get<std::string>();

    if (auto notes = description.find("notes"); notes != description.end() && !notes->is_null()) {
        if (!notes->is_string()) {
            return bad_field("notes", "문자열이 아닙니다");
        }
        offer.update.notes = notes->get<std::string>();
    }
    // Only the type is checked; the date is not carried into the offer. Missing and null are both
    // accepted, as for notes.
    if (auto date = description.find("pub_date"); date != description.end() && !date->is_null() &&
                                                   !date->is_string()) {
        return bad_field("pub_date", "문자열이 아닙니다");
    }
    auto platforms = description.find("platforms");
    if (platforms == description.end() || !platforms->is_object()) {
        return bad_field("platforms", "객체가 아닙니다");
    }

    Result<SemVer> offered = parse_semver(offer.update.version);
    if (!offered) {
        return fail("업데이트 정보의 버전을 읽을 수 없습니다: " + offered.error());
    }
    // Equal precedence is no update either: 1.2.0 offered to 1.2.0 compares as 0.
    if (compare_precedence(*offered, current) <= 0) {
        return std::optional<Offer>{};
    }

    const std::string key{target};
    auto entry = platforms->find(key);
    if (entry == platforms->end()) {
        return fail("이 플랫폼(" + key + ")용 업데이트 파일이 없습니다");
    }
    if (!entry->is_object()) {
        return bad_field("platforms." + key, "객체가 아닙니다");
    }
    auto url = entry->find("url");
    auto signature = entry->find("signature");
    if (url == entry->end() || !url->is_string()) {
        return bad_field("platforms." + key + ".url", "문자열이 아닙니다");
    }
    if (signature == entry->end() || !signature->is_string()) {
        return bad_field("platforms." + key + ".signature", "문자열이 아닙니다");
    }
    // get_ref throws on a value of another type, so this has to come after the is_string check.
    if (!is_https(url->get_ref<const std::string&>())) {
        return fail("업데이트 파일 주소가 HTTPS가 아닙니다: " + url->get<std::string>());
    }
    offer.package = OfferedPackage{url->get<std::string>(), signature->get<std::string>()};
    return std::optional<Offer>{std::move(offer)};
}

}  // namespace norvane::update
