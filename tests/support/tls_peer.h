// A TLS peer for the web tests: a connection handler that runs the server
// side of a TLS handshake with a self-signed certificate and reports how the
// handshake ended.
#pragma once

#include <functional>
#include <string>

#include "tests/support/certificate.h"
#include "tests/support/loopback_server.h"

// Accepts TLS on each connection and reports "handshake completed", or
// OpenSSL's reason for the failure, such as "tlsv1 alert unknown ca" when
// the client refused the certificate.
LoopbackServer::Handler TlsHandshake(const SelfSignedCertificate& certificate,
                                     std::function<void(const std::string&)> report);
