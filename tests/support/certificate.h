// A self-signed certificate for 127.0.0.1 (subject and IP address both),
// made at test time with the openssl tool in a temporary directory of its
// own, which goes with the object.
//
//   SelfSignedCertificate certificate;
//   SSL_CTX_use_certificate_file(context, certificate.certificateFile.c_str(), SSL_FILETYPE_PEM);
#pragma once

#include <string>

#include "tests/support/temporary_directory.h"

struct SelfSignedCertificate {
    SelfSignedCertificate();
    TemporaryDirectory directory;
    std::string certificateFile;
    std::string keyFile;
};
