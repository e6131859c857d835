#include "transfer/net/CertificateCheck.h"

#include "transfer/net/OpenSslLibrary.h"

std::string CertificateRefusal(long verifyResult)
{
    switch (verifyResult) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
        return "The website's certificate has expired";
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "The website's certificate is not valid yet";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return "The website's certificate is for another site";
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return "The website's certificate is self-signed, not from a trusted authority";
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
        return "The website's certificate is not from a trusted authority";
    case X509_V_ERR_CERT_REVOKED:
        return "The website's certificate has been revoked";
    case X509_V_ERR_EE_KEY_TOO_SMALL:
    case X509_V_ERR_CA_KEY_TOO_SMALL:
    case X509_V_ERR_CA_MD_TOO_WEAK:
        return "The website's certificate is protected too weakly to be trusted";
    default:
        break;
    }
    // A result to tell comes from a handshake, so OpenSSL is loaded.
    const OpenSslLibrary *ssl = OpenSsl();
    return std::string("The website's certificate could not be verified (")
        + (ssl ? ssl->X509_verify_cert_error_string(verifyResult) : "unknown") + ")";
}
