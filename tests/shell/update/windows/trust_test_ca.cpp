// Makes a test's wine prefix trust the CA of the test's HTTPS server: adds the
// certificate in a PEM file to the machine's root store of that prefix. Run it
// only in a prefix made for the test; the program itself trusts only what the
// system trusts.
//
//   trust_test_ca.exe <ca.pem>
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: trust_test_ca <ca.pem>\n");
        return 64;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::string pem{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (pem.empty()) {
        std::fprintf(stderr, "trust_test_ca: cannot read the certificate\n");
        return 66;
    }
    DWORD size = 0;
    if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                &size, nullptr, nullptr)) {
        std::fprintf(stderr, "trust_test_ca: not a PEM certificate (%lu)\n", ::GetLastError());
        return 65;
    }
    std::vector<BYTE> der(size);
    if (!::CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                &size, nullptr, nullptr)) {
        std::fprintf(stderr, "trust_test_ca: not a PEM certificate (%lu)\n", ::GetLastError());
        return 65;
    }
    HCERTSTORE root = ::CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (root == nullptr) {
        std::fprintf(stderr, "trust_test_ca: cannot open the root store (%lu)\n", ::GetLastError());
        return 70;
    }
    BOOL added = ::CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), size,
                                                    CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    DWORD error = ::GetLastError();
    ::CertCloseStore(root, 0);
    if (!added) {
        std::fprintf(stderr, "trust_test_ca: cannot add the certificate (%lu)\n", error);
        return 70;
    }
    return 0;
}
