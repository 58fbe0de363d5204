/*
 * Decides from the signature alone whether a package may be downloaded as an update. The signature
 * is parsed, its trusted comment is verified against the key, and only then are the comment's
 * three words compared with the product, target and offered version, which must also be newer than
 * the running one. Success hands back a SignatureCheck that has seen no package bytes yet: the
 * file counts as verified only after its bytes went through update and finish succeeded.
 */
#include "shell/update/package_check.h"

#include <utility>
#include <vector>

namespace norvane::update {

namespace {

constexpr std::string_view k_product = "Norvane";

std::vector<std::string_view> words_of(std::string_view text)
{
    std::vector<std::string_view> words;
    while (true) {
        std::size_t space = text.find(' ');
        // Splits at every single space and keeps empty words, so "a  b" gives "a", "" and "b", and
        // an empty text gives one empty word.
        words.push_back(text.substr(0, space));
        if (space == std::string_view::npos) {
            return words;
        }
        text.remove_prefix(space + 1);
    }
}

}  // namespace

std::string release_comment(std::string_view version, std::string_view target)
{
    std::string comment{k_product};
    comment += ' ';
    comment += version;
    comment += ' ';
    comment += target;
    return comment;
}

Result<SignatureCheck> start_package_check(const PublicKey& key, std::string_view encoded_signature,
                                           const ExpectedRelease& expected)
{
    Result<Signature> signature = parse_signature(encoded_signature);
    if (!signature) {
        return fail(signature.error());
    }
    if (Result<void> signed_comment = check_trusted_comment(key, *signature); !signed_comment) {
        return fail(signed_comment.error());
    }

    // Only now is the comment the key holder's word, and only its exact form is taken.
    const std::string& comment = signature->trusted_comment;
    // The words are views into the signature's comment, so they must not be used once the
    // signature is moved at the end.
    std::vector<std::string_view> words = words_of(comment);
    if (words.size() != 3 || words[0].empty() || words[1].empty() || words[2].empty()) {
        return fail("서명된 설명이 \"" + release_comment("<버전>", "<플랫폼>") + "\" 형식이 아닙니다: " + comment);
    }
    if (words[0] != k_product) {
        return fail("다른 제품(" + std::string{words[0]} + ")의 업데이트 파일입니다");
    }
    if (words[2] != expected.target) {
        return fail("다른 플랫폼(" + std::string{words[2]} + ")용 업데이트 파일입니다; 이 플랫폼은 " +
                    std::string{expected.target} + "입니다");
    }
    // Compared as text, not by precedence: "1.2.0+a" does not match an offered "1.2.0+b", although
    // the two rank equal.
    if (words[1] != expected.version) {
        return fail("서명된 버전(" + std::string{words[1]} + ")이 제공된 버전(" + std::string{expected.version} +
                    ")과 다릅니다");
    }
    Result<SemVer> signed_version = parse_semver(words[1]);
    if (!signed_version) {
        return fail("서명된 버전을 읽을 수 없습니다: " + signed_version.error());
    }
    // Equal counts as not newer, so a correctly signed older or identical release is refused. With
    // 1.3.0 running, 1.3.0-rc.1 compares as -1 and is refused too.
    if (compare_precedence(*signed_version, expected.running) <= 0) {
        return fail("서명된 버전(" + std::string{words[1]} + ")이 실행 중인 버전보다 새롭지 않습니다");
    }
    return SignatureCheck{key, std::move(*signature)};
}

}  // namespace norvane::update
