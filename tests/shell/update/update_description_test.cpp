// The update server's answer to a check, read without any server: every
// answer about the description that the server tests meet, and a few more.
#include "shell/update/update_description.h"

#include <gtest/gtest.h>

namespace norvane::update {
namespace {

// The same key that offer_body writes under platforms; rows that need a missing entry spell out
// their own body with another one.
constexpr std::string_view k_target = "linux-x86_64";

// Pastes its arguments into the JSON text without escaping. The extra part must therefore be
// complete members starting with a comma, such as ,"notes":null, and the version and url must not
// contain quotes or backslashes.
std::string offer_body(std::string_view version, std::string_view extra = "",
                       std::string_view url = "https://updates.example/norvane-0.6.0")
{
    return R"({"version":")" + std::string{version} + R"(","pub_date":"2026-12-01T09:00:00Z")" + std::string{extra} +
           R"(,"platforms":{"linux-x86_64":{"url":")" + std::string{url} + R"(","signature":"c2ln"}}})";
}

// One of: an error text, no update, or an offer's version and notes.
struct Want {
    // Decides which other fields count: text is compared for an error and an offer, notes only for
    // an offer.
    enum class Kind { error, no_update, offer } kind;
    std::string text;  // the error text, or the offered version
    std::optional<std::string> notes;
};
Want error(std::string text) { return Want{Want::Kind::error, std::move(text), std::nullopt}; }
Want no_update() { return Want{Want::Kind::no_update, "", std::nullopt}; }
Want offer(std::string version, std::optional<std::string> notes)
{
    return Want{Want::Kind::offer, std::move(version), std::move(notes)};
}

// One server answer, as status and body, with the outcome expected when version 0.5.5 is running
// on k_target.
struct Case {
    const char* name;
    long status;
    std::string body;
    Want want;
};

// Several rows fix the order of the checks. The 500 answer has a readable body, yet only its
// status is reported. An offer of 0.5.0 with empty platforms is no update, so the version is
// compared before the platform entry is looked up. The row with a numeric pub_date has empty
// platforms too, but the field's type is what gets reported. Build metadata does not make 0.5.5+7
// newer, and 0.5.5-rc.1 ranks below 0.5.5, while 0.6.0-rc.1 is above it and is offered.
const Case k_cases[] = {
    {"no content means no update", 204, "", no_update()},
    {"not found", 404, "", error("서버 응답 상태가 404입니다")},
    {"server error", 500, R"({"error":"down"})", error("서버 응답 상태가 500입니다")},
    {"a redirect that was not followed", 302, "", error("서버 응답 상태가 302입니다")},
    {"description is not JSON", 200, R"({"version": "0.6.0",)", error("업데이트 정보를 JSON 객체로 읽을 수 없습니다")},
    {"description is an array", 200, "[]", error("업데이트 정보를 JSON 객체로 읽을 수 없습니다")},
    {"empty body", 200, "", error("업데이트 정보를 JSON 객체로 읽을 수 없습니다")},
    {"version missing", 200, R"({"platforms":{}})", error("업데이트 정보의 version 필드가 문자열이 아닙니다")},
    {"version is a number", 200, R"({"version":6,"platforms":{}})", error("업데이트 정보의 version 필드가 문자열이 아닙니다")},
    {"description without platforms", 200, R"({"version":"0.6.0"})",
     error("업데이트 정보의 platforms 필드가 객체가 아닙니다")},
    {"notes are not text", 200, offer_body("0.6.0", R"(,"notes":["a"])"),
     error("업데이트 정보의 notes 필드가 문자열이 아닙니다")},
    {"pub_date is not text", 200, R"({"version":"0.6.0","pub_date":1,"platforms":{}})",
     error("업데이트 정보의 pub_date 필드가 문자열이 아닙니다")},
    {"version is not semantic", 200, offer_body("0.6"),
     error("업데이트 정보의 버전을 읽을 수 없습니다: 올바른 버전이 아닙니다: \"0.6\"")},
    {"no entry for this platform", 200,
     R"({"version":"0.6.0","platforms":{"windows-x86_64":{"url":"https://u.example/a","signature":"c2ln"}}})",
     error("이 플랫폼(linux-x86_64)용 업데이트 파일이 없습니다")},
    {"platform entry is not an object", 200, R"({"version":"0.6.0","platforms":{"linux-x86_64":"x"}})",
     error("업데이트 정보의 platforms.linux-x86_64 필드가 객체가 아닙니다")},
    {"platform entry without a signature", 200,
     R"({"version":"0.6.0","platforms":{"linux-x86_64":{"url":"https://u.example/a"}}})",
     error("업데이트 정보의 platforms.linux-x86_64.signature 필드가 문자열이 아닙니다")},
    {"platform entry without a url", 200, R"({"version":"0.6.0","platforms":{"linux-x86_64":{"signature":"c2ln"}}})",
     error("업데이트 정보의 platforms.linux-x86_64.url 필드가 문자열이 아닙니다")},
    {"package url is not https", 200, offer_body("0.6.0", "", "http://updates.example/norvane-0.6.0"),
     error("업데이트 파일 주소가 HTTPS가 아닙니다: http://updates.example/norvane-0.6.0")},
    {"same version", 200, offer_body("0.5.5"), no_update()},
    {"same version with build metadata", 200, offer_body("0.5.5+7"), no_update()},
    {"older version", 200, offer_body("0.5.4"), no_update()},
    {"pre-release of the running version", 200, offer_body("0.5.5-rc.1"), no_update()},
    {"an older offer needs no entry for this platform", 200, R"({"version":"0.5.0","platforms":{}})", no_update()},
    {"newer version without notes", 200, offer_body("0.6.0"), offer("0.6.0", std::nullopt)},
    {"newer version with null notes", 200, offer_body("0.6.0", R"(,"notes":null)"), offer("0.6.0", std::nullopt)},
    {"empty notes stay empty", 200, offer_body("0.6.0", R"(,"notes":"")"), offer("0.6.0", "")},
    {"pre-release of a newer version", 200, offer_body("0.6.0-rc.1", R"(,"notes":"- 검색\n- 색상")"), offer("0.6.0-rc.1", "- 검색\n- 색상")},
    {"https in capitals", 200, offer_body("0.6.0", "", "HTTPS://updates.example/a"), offer("0.6.0", std::nullopt)},
};

TEST(ReadUpdateDescription, EveryAnswer)
{
    // The rows are written against this version; changing it would turn offers into no update or
    // the reverse.
    Result<SemVer> current = parse_semver("0.5.5");
    ASSERT_TRUE(current.has_value());
    for (const Case& c : k_cases) {
        SCOPED_TRACE(c.name);
        Result<std::optional<Offer>> read = read_update_description(c.status, c.body, k_target, *current);
        if (c.want.kind == Want::Kind::error) {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), c.want.text);
            // A failed Result holds no value, so the checks below must not be reached for an error
            // row.
            continue;
        }
        ASSERT_TRUE(read.has_value()) << read.error();
        if (c.want.kind == Want::Kind::no_update) {
            // The streamed message is evaluated only when the check fails, which is when an offer
            // exists, so reading its version there is valid.
            EXPECT_FALSE(read->has_value()) << (*read)->update.version;
            continue;
        }
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ((*read)->update.version, c.want.text);
        // Compares optionals, so missing notes and empty notes are told apart: null in the JSON
        // must give no value, "" must give empty text.
        EXPECT_EQ((*read)->update.notes, c.want.notes);
        // The signature that offer_body wrote, expected back still in its encoded form.
        EXPECT_EQ((*read)->package.signature, "c2ln");
    }
}

// Asks for the Windows entry by argument, whatever platform the test runs on. The two entries
// differ in both url and signature, so taking either field from the wrong one is noticed.
TEST(ReadUpdateDescription, KeepsThePackageOfThisPlatformOnly)
{
    Result<SemVer> current = parse_semver("0.5.5");
    ASSERT_TRUE(current.has_value());
    const std::string body = R"({"version":"0.6.0","platforms":{
        "windows-x86_64":{"url":"https://u.example/win.exe","signature":"d2lu"},
        "linux-x86_64":{"url":"https://u.example/linux","signature":"bGludXg="}}})";

    Result<std::optional<Offer>> read = read_update_description(200, body, "windows-x86_64", *current);

    ASSERT_TRUE(read.has_value()) << read.error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ((*read)->package.url, "https://u.example/win.exe");
    EXPECT_EQ((*read)->package.signature, "d2lu");
}

}  // namespace
}  // namespace norvane::update
