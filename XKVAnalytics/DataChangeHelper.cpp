/*
 * Turns identifiers into hex text with AES-128-ECB, and encrypts or decrypts bytes and Base64 text
 * with AES-256-CBC, using OpenSSL. XKVChange takes its key from _identifierKey, which prefers the
 * service settings over the value kept for the install. The other public methods get their key
 * from the caller and meet in _cbc, where a flag sets the direction. Failures come back as an
 * empty optional.
 */
#include "DataChangeHelper.h"

#include "XKVInstallValues.h"

#include "Network/ServiceSettings.h"
#include "Utilities/Base64.h"
#include "Utilities/Logger.h"

#include <openssl/evp.h>

#include <memory>

namespace {

using Bytes = DataChangeHelper::Bytes;

// Two digits of either case make one byte: "1f" gives 1 * 16 + 15 = 31. Empty text succeeds with
// no bytes, so a caller has to check the length as well. After a bad digit, out still holds the
// bytes before it.
bool hexToBytes(const std::string& text, Bytes& out)
{
    auto digit = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    out.clear();
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

Bytes DataChangeHelper::_identifierKey()
{
    Bytes key;
    const std::string configured = Torvane::ServiceSettings::get("analytics_id_key");
    if (hexToBytes(configured, key) && key.size() == 16)
        return key;
    // A setting left empty is an ordinary case and stays quiet; one that is present but unusable
    // is reported before the install key takes over.
    if (!configured.empty())
        Torvane::Logger::printf("XKVAnalytics", Torvane::Logger::SEVERITY_ERROR,
                                "ERROR! analytics_id_key is not 32 hexadecimal digits; an install key is used\n");
    // hexToBytes clears key first, so bytes left from a half-parsed setting don't end up in front
    // of this one. The result is not checked here; XKVChange checks the size.
    hexToBytes(XKVInstallValues::value("id_key", 16), key);
    return key;
}

std::optional<std::string> DataChangeHelper::XKVChange(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const Bytes key = _identifierKey();
    // AES-128 reads 16 bytes from key.data() whatever the vector's size, so a shorter key must not
    // get past this point.
    if (key.size() != 16)
        return std::nullopt;
    // Rounds up to whole blocks of 16: 20 bytes become 32 and print as 64 hex digits, 16 stay 16,
    // and an empty text stays 0 and gives an empty string.
    const size_t padded = (text->size() + 15) / 16 * 16;
    Bytes input(padded, 0);
    std::copy(text->begin(), text->end(), input.begin());
    Bytes output(padded + 16);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int written = 0;
    // The zero fill already makes whole blocks, so padding is turned off, EVP_EncryptUpdate puts
    // out everything and no final call is needed. ECB takes no IV, hence the null; the same text
    // under the same key gives the same hex.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        (padded > 0 &&
         EVP_EncryptUpdate(context.get(), output.data(), &written, input.data(), static_cast<int>(padded)) != 1))
        return std::nullopt;
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < padded; ++i) {
        hex += kHex[output[i] >> 4];
        hex += kHex[output[i] & 15];
    }
    return hex;
}

std::optional<Bytes> DataChangeHelper::_cbc(const Bytes& data, const Bytes& key, const std::optional<Bytes>& iv,
                                            bool encrypt)
{
    Bytes fullKey(32, 0);
    std::copy(key.begin(), key.begin() + static_cast<long>(std::min<size_t>(key.size(), 32)), fullKey.begin());
    Bytes fullIv(16, 0);
    if (iv)
        std::copy(iv->begin(), iv->begin() + static_cast<long>(std::min<size_t>(iv->size(), 16)), fullIv.begin());
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // Leaves room for the padding, which adds 1 to 16 bytes: 16 bytes of data encrypt to 32, and
    // empty data to 16.
    Bytes output(data.size() + 32);
    int written = 0, last = 0;
    // Carries the outcome from step to step: each cipher call runs only if the one before it
    // returned 1, and the log shows the status that ended the chain.
    int status = context ? 1 : 0;
    if (status)
        status = EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, fullKey.data(), fullIv.data(),
                                   encrypt ? 1 : 0);
    if (status == 1)
        status = EVP_CipherUpdate(context.get(), output.data(), &written, data.data(), static_cast<int>(data.size()));
    // Writes behind what the update put out. When decrypting, this is the step that checks the
    // padding, so a wrong key or damaged data usually fails here.
    if (status == 1)
        status = EVP_CipherFinal_ex(context.get(), output.data() + written, &last);
    if (status != 1) {
        Torvane::Logger::printf("XKVAnalytics", Torvane::Logger::SEVERITY_ERROR,
                                "[ERROR] failed to %s|CCCryptoStatus: %d\n", encrypt ? "encrypt" : "decrypt", status);
        return std::nullopt;
    }
    // Cuts the spare room off; after decrypting, the result is shorter than the data by the
    // padding removed.
    output.resize(static_cast<size_t>(written + last));
    return output;
}

std::optional<Bytes> DataChangeHelper::changeData(const Bytes& data, const Bytes& key, const std::optional<Bytes>& iv)
{
    return _cbc(data, key, iv, true);
}

std::optional<Bytes> DataChangeHelper::revertData(const Bytes& data, const Bytes& key, const std::optional<Bytes>& iv)
{
    return _cbc(data, key, iv, false);
}

// The characters of key serve directly as key bytes, and no IV is passed. revertBase64String does
// the same, so both must change together.
std::optional<std::string> DataChangeHelper::changeBase64String(const std::string& text, const std::string& key)
{
    const auto changed = changeData(Bytes(text.begin(), text.end()), Bytes(key.begin(), key.end()), std::nullopt);
    if (!changed)
        return std::nullopt;
    return Torvane::Base64::encode(*changed);
}

// Text that does not decode as Base64 ends in an empty optional before any decryption. The result
// may hold any bytes, zeros included.
std::optional<std::string> DataChangeHelper::revertBase64String(const std::string& base64, const std::string& key)
{
    const auto data = Torvane::Base64::decode(base64);
    if (!data)
        return std::nullopt;
    const auto reverted = revertData(*data, Bytes(key.begin(), key.end()), std::nullopt);
    if (!reverted)
        return std::nullopt;
    return std::string(reverted->begin(), reverted->end());
}
