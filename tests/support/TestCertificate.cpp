/*
 * Builds a self-signed P-256 certificate in memory and writes its PEM form, without the key, to a
 * temporary file. The constructor signs after the last field and extension is set, since the
 * signature covers them all; the destructor removes the file and frees the OpenSSL objects.
 */
#include "support/TestCertificate.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

void addExtension(X509* certificate, int id, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
    if (extension == nullptr)
        throw std::runtime_error("certificate extension");
    // Position -1 appends. X509_add_ext stores a copy, so the extension made here is still freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace

TestCertificate::TestCertificate()
{
    mKey = EVP_EC_gen("P-256");
    mCertificate = X509_new();
    if (mKey == nullptr || mCertificate == nullptr)
        throw std::runtime_error("test certificate");
    // Versions count from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(mCertificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(mCertificate), static_cast<long>(::getpid()));
    X509_gmtime_adj(X509_getm_notBefore(mCertificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(mCertificate), 24 * 3600);
    X509_set_pubkey(mCertificate, mKey);
    X509_NAME* name = X509_get_subject_name(mCertificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Local test server"),
                               -1, -1, 0);
    X509_set_issuer_name(mCertificate, name);
    addExtension(mCertificate, NID_basic_constraints, "critical,CA:TRUE");
    // A client connecting by address checks it against an IP entry, not the common name.
    addExtension(mCertificate, NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(mCertificate, mKey, EVP_sha256()) == 0)
        throw std::runtime_error("test certificate signature");

    // mkstemp replaces the X's in place, so this must be a writable array.
    char path[] = "/tmp/test-ca-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("test certificate file");
    FILE* file = ::fdopen(fd, "w");
    PEM_write_X509(file, mCertificate);
    std::fclose(file);
    mPemPath = path;
}

TestCertificate::~TestCertificate()
{
    if (!mPemPath.empty())
        std::remove(mPemPath.c_str());
    X509_free(mCertificate);
    EVP_PKEY_free(mKey);
}
