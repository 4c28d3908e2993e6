#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string>

// A self-signed certificate for 127.0.0.1, made fresh by each test run: the
// key never leaves memory, the certificate is written as a PEM file so the
// code under test can be told to trust it.
class TestCertificate {
public:
    TestCertificate();
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* certificate() const { return mCertificate; }
    EVP_PKEY* key() const { return mKey; }
    const std::string& pemPath() const { return mPemPath; }

private:
    EVP_PKEY* mKey = nullptr;
    X509* mCertificate = nullptr;
    std::string mPemPath;
};
