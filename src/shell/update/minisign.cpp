/*
 * Turns minisign key and signature files into fixed-size structs and verifies Ed25519 signatures
 * with libsodium. Both parsers take the whole file wrapped in an outer layer of Base64: they
 * decode that, split the text into lines, decode the inner Base64 lines and cut the bytes at fixed
 * offsets. A SignatureCheck then gets the file through any number of update calls, followed by a
 * single finish. That last call compares key ids, verifies the file's signature and ends with
 * check_trusted_comment, so success means that all three agreed.
 */
#include "shell/update/minisign.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace norvane::update {

namespace {

constexpr std::string_view k_untrusted_prefix = "untrusted comment:";
// The space at the end belongs to the prefix: what follows it is taken as the comment, and the
// global signature is checked over exactly those bytes.
constexpr std::string_view k_trusted_prefix = "trusted comment: ";

// Decodes padded standard Base64; `ignore` lists characters to skip.
bool decode_base64(std::string_view text, std::vector<unsigned char>& out, const char* ignore)
{
    // Decoded bytes never outnumber the Base64 characters, so this size is enough until the real
    // length is known.
    out.assign(text.size(), 0);
    std::size_t length = 0;
    const char* end = nullptr;
    // With an end pointer given, libsodium reports success even if it stopped early, so comparing
    // `end` with the end of the text is what rejects trailing characters.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), ignore, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return false;
    }
    out.resize(length);
    return true;
}

// Splits a file's text into lines, accepting LF and CRLF; empty lines at the end are dropped.
std::vector<std::string_view> lines_of(std::string_view text)
{
    // The views point into `text`, so the caller's buffer must outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    // Only blank lines at the end go; one in the middle stays and makes the parsers' line counts
    // fail.
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::string hex_key_id(const KeyId& id)
{
    // minisign shows the id as a little-endian 64-bit number.
    std::uint64_t value = 0;
    // Starts at the last byte, the most significant one: the bytes 01 00 00 00 00 00 00 00 print
    // as 0000000000000001. The test decrements `i` first, so the unsigned index ends cleanly at 0.
    for (std::size_t i = id.size(); i-- > 0;) {
        value = (value << 8) | id[i];
    }
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016" PRIX64, value);
    return buffer;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view encoded_key_file)
{
    auto bad = [](std::string_view why) { return fail("업데이트 공개 키가 올바르지 않습니다: " + std::string{why}); };

    std::vector<unsigned char> file;
    // Whitespace is skipped in this outer layer only, so a wrapped value is accepted; the inner
    // lines are decoded with nothing ignored.
    if (encoded_key_file.empty() || !decode_base64(encoded_key_file, file, " \t\r\n")) {
        return bad("Base64로 읽을 수 없습니다");
    }
    std::vector<std::string_view> lines =
        lines_of(std::string_view{reinterpret_cast<const char*>(file.data()), file.size()});
    if (lines.size() != 2 || !lines[0].starts_with(k_untrusted_prefix)) {
        return bad("minisign 공개 키 파일이 아닙니다");
    }
    std::vector<unsigned char> raw;
    // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key; the fixed offsets
    // below rely on this check.
    if (!decode_base64(lines[1], raw, nullptr) || raw.size() != 42) {
        return bad("키 줄의 길이가 맞지 않습니다");
    }
    if (raw[0] != 'E' || raw[1] != 'd') {
        return bad("Ed25519 키가 아닙니다");
    }
    PublicKey key;
    std::copy_n(raw.begin() + 2, key.key_id.size(), key.key_id.begin());
    std::copy_n(raw.begin() + 10, key.key.size(), key.key.begin());
    return key;
}

Result<Signature> parse_signature(std::string_view encoded_signature_file)
{
    auto bad = [](std::string_view why) { return fail("업데이트 서명이 올바르지 않습니다: " + std::string{why}); };

    std::vector<unsigned char> file;
    if (encoded_signature_file.empty() || !decode_base64(encoded_signature_file, file, " \t\r\n")) {
        return bad("Base64로 읽을 수 없습니다");
    }
    std::vector<std::string_view> lines =
        lines_of(std::string_view{reinterpret_cast<const char*>(file.data()), file.size()});
    // The order is fixed: untrusted comment, signature, trusted comment, global signature.
    if (lines.size() != 4 || !lines[0].starts_with(k_untrusted_prefix) || !lines[2].starts_with(k_trusted_prefix)) {
        return bad("minisign 서명 파일이 아닙니다");
    }

    std::vector<unsigned char> raw;
    // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    if (!decode_base64(lines[1], raw, nullptr) || raw.size() != 74) {
        return bad("서명 줄의 길이가 맞지 않습니다");
    }
    Signature signature;
    // The two forms differ only in the case of the second letter, and the choice decides what
    // update collects and finish verifies.
    if (raw[0] == 'E' && raw[1] == 'D') {
        signature.algorithm = Signature::Algorithm::prehashed;
    } else if (raw[0] == 'E' && raw[1] == 'd') {
        signature.algorithm = Signature::Algorithm::legacy;
    } else {
        return bad("알 수 없는 서명 방식입니다");
    }
    std::copy_n(raw.begin() + 2, signature.key_id.size(), signature.key_id.begin());
    std::copy_n(raw.begin() + 10, signature.signature.size(), signature.signature.begin());

    // Copied into an owned string, because `lines` refers to the local `file` buffer.
    signature.trusted_comment = std::string{lines[2].substr(k_trusted_prefix.size())};

    // Reuses `raw`, whose first contents have already been copied out; this line holds a bare
    // signature with no algorithm or id before it.
    if (!decode_base64(lines[3], raw, nullptr) || raw.size() != 64) {
        return bad("전역 서명 줄의 길이가 맞지 않습니다");
    }
    std::copy_n(raw.begin(), signature.global_signature.size(), signature.global_signature.begin());
    return signature;
}

Result<void> check_key_id(const PublicKey& key, const Signature& signature)
{
    // The id is just a label read from each file, so a match proves nothing yet; it lets a wrong
    // key be named before any signature is verified.
    if (key.key_id != signature.key_id) {
        return fail("다른 키로 서명된 업데이트입니다 (서명 키 " + hex_key_id(signature.key_id) + ", 신뢰하는 키 " +
                    hex_key_id(key.key_id) + ")");
    }
    return {};
}

Result<void> check_trusted_comment(const PublicKey& key, const Signature& signature)
{
    if (Result<void> same_key = check_key_id(key, signature); !same_key) {
        return same_key;
    }
    // The signed message is the 64 signature bytes followed directly by the comment text; another
    // order would fail verification.
    std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0) {
        return fail("서명의 신뢰할 수 있는 설명(trusted comment)이 서명과 맞지 않습니다");
    }
    return {};
}

SignatureCheck::SignatureCheck(PublicKey key, Signature signature)
    : m_key(key), m_signature(std::move(signature))
{
    // Unkeyed, with a 64-byte result; finish must ask for the same length.
    crypto_generichash_init(&m_hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void SignatureCheck::update(std::span<const unsigned char> bytes)
{
    if (m_signature.algorithm == Signature::Algorithm::prehashed) {
        crypto_generichash_update(&m_hash, bytes.data(), bytes.size());
    } else {
        // Ed25519 verification here needs the whole message at once, so the legacy form holds the
        // entire file in memory, while the prehashed form keeps just the hash state.
        m_whole.insert(m_whole.end(), bytes.begin(), bytes.end());
    }
}

Result<void> SignatureCheck::finish()
{
    if (Result<void> same_key = check_key_id(m_key, m_signature); !same_key) {
        return same_key;
    }

    int verified = -1;
    if (m_signature.algorithm == Signature::Algorithm::prehashed) {
        std::array<unsigned char, crypto_generichash_BYTES_MAX> digest{};
        // This closes the hash state, so no update may follow and finish cannot be repeated.
        crypto_generichash_final(&m_hash, digest.data(), digest.size());
        verified = crypto_sign_verify_detached(m_signature.signature.data(), digest.data(), digest.size(),
                                               m_key.key.data());
    } else {
        verified = crypto_sign_verify_detached(m_signature.signature.data(), m_whole.data(), m_whole.size(),
                                               m_key.key.data());
    }
    if (verified != 0) {
        return fail("업데이트 파일의 서명이 맞지 않습니다");
    }

    // Reached only after the file's own signature held; the comment's result becomes the overall
    // one.
    return check_trusted_comment(m_key, m_signature);
}

}  // namespace norvane::update
