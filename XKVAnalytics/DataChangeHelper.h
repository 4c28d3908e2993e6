#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Scrambles device identifiers before they leave the device, and encrypts
// texts and bytes for peers that share a key.
class DataChangeHelper {
public:
    using Bytes = std::vector<uint8_t>;

    // AES-128-ECB of the text zero-filled to whole blocks, as lower-case hex
    // (2 x the padded length). The key is "analytics_id_key" of the service
    // settings (32 hex digits), else a random one kept for this install.
    static std::optional<std::string> XKVChange(const std::optional<std::string>& text);

    // AES-256-CBC with PKCS #7 padding; the key is zero-filled or cut to 32
    // bytes, the IV to 16 (zero without one). None on a cipher failure.
    static std::optional<Bytes> changeData(const Bytes& data, const Bytes& key, const std::optional<Bytes>& iv);
    static std::optional<Bytes> revertData(const Bytes& data, const Bytes& key, const std::optional<Bytes>& iv);

    static std::optional<std::string> changeBase64String(const std::string& text, const std::string& key);
    static std::optional<std::string> revertBase64String(const std::string& base64, const std::string& key);

private:
    static std::optional<Bytes> _cbc(const Bytes& data, const Bytes& key, const std::optional<Bytes>& iv,
                                     bool encrypt);
    static Bytes _identifierKey();
};
