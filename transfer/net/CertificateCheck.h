#pragma once

#include <string>

// The words a user reads when a server's certificate fails verification, for OpenSSL's
// verification result (an X509_V_ERR_ code). Each names the reason: expired, for another site,
// not from a trusted authority, and so on; a rare reason without words of its own is named in
// OpenSSL's.
std::string CertificateRefusal(long verifyResult);
