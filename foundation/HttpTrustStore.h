// The certificate stores TLS requests verify their peers against, one per trust scope: the
// system store (OpenSSL's default paths, which honour SSL_CERT_FILE and SSL_CERT_DIR), and for
// the center the system store plus [ControlSetting] CenterCaFile. Any thread.
#pragma once

#include <openssl/x509_vfy.h>

#include <string>

#include "foundation/HttpClient.h"

namespace http {

// A new reference to the scope's store (the caller owns it: hand it to SSL_CTX_set_cert_store or
// free it), or null when no store could be made. Loading a bundle costs far more than a small
// request, so each scope's store is built once and again only when what it was built from
// changes (the CA file's name, time or size; the SSL_CERT_FILE / SSL_CERT_DIR environment).
X509_STORE* TrustStoreReference(Trust trust);

// What the scope's store is built from now, as a text that changes whenever any of it changes:
// the CA file's name, time and size (the center scope), and the SSL_CERT_FILE / SSL_CERT_DIR
// environment. Connections verified under another text must not serve a request.
std::string TrustKey(Trust trust);

}  // namespace http
