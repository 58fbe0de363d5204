#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

#include "platform/result.h"

namespace norvane::update {

using KeyId = std::array<unsigned char, 8>;

// The Ed25519 key that signs updates, as a minisign public key holds it.
struct PublicKey {
    KeyId key_id{};
    std::array<unsigned char, 32> key{};
};

// A minisign signature: over the BLAKE2b-512 hash of the file ("ED") or over
// the file itself ("Ed", the older form), plus the signed trusted comment.
struct Signature {
    enum class Algorithm { prehashed, legacy };
    Algorithm algorithm = Algorithm::prehashed;
    KeyId key_id{};
    std::array<unsigned char, 64> signature{};
    std::string trusted_comment;
    std::array<unsigned char, 64> global_signature{};
};

// Reads the configured key: Base64 of a whole minisign public key file. Fails
// with a text saying what is wrong with it.
Result<PublicKey> parse_public_key(std::string_view encoded_key_file);

// Reads a signature given as Base64 of a whole .minisig file. Fails with a text
// saying what is wrong with it.
Result<Signature> parse_signature(std::string_view encoded_signature_file);

// Fails when `signature` was made by another key than `key`.
Result<void> check_key_id(const PublicKey& key, const Signature& signature);

// Fails when the trusted comment was not signed together with the signature
// by `key` (checks the key id first).
Result<void> check_trusted_comment(const PublicKey& key, const Signature& signature);

// Checks a file against a signature while the file streams through `update`.
class SignatureCheck {
public:
    SignatureCheck(PublicKey key, Signature signature);

    void update(std::span<const unsigned char> bytes);

    // Checks the key id, the file signature and then the trusted comment's
    // signature; fails with a text naming the first that does not match.
    Result<void> finish();

private:
    PublicKey m_key;
    Signature m_signature;
    crypto_generichash_state m_hash{};
    std::vector<unsigned char> m_whole;  // the legacy form signs the file itself
};

}  // namespace norvane::update
