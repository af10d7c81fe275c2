#include "tests/support/certificate.h"

#include <cstdlib>
#include <stdexcept>

// directory is declared before both paths, so it exists when they are built from it.
SelfSignedCertificate::SelfSignedCertificate()
    : certificateFile((directory.Path() / "cert.pem").string()), keyFile((directory.Path() / "key.pem").string()) {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        keyFile + " -out " + certificateFile + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
}
