/*
 * Loads OpenSSL at run time and fills a table with the functions the program calls, so the program
 * can start where the library is missing. The first call to OpenSsl opens both libraries and looks
 * up every name; later calls return the same answer. It is all or nothing: a caller gets a
 * complete table or nullptr, so it needs to test only the pointer, not each function.
 */
#include "transfer/net/OpenSslLibrary.h"

#include "system/SharedLibrary.h"

namespace {

// Fills the entries that libcrypto exports and tells whether all were found. Each name must go
// with the entry of the same name, since a mismatch could call the wrong function.
bool FindCrypto(const SharedLibrary &crypto, OpenSslLibrary &table)
{
    bool found = crypto.Find("ERR_clear_error", table.ERR_clear_error);
    // The look-up stands before `found`, because && would skip it after an earlier miss; written
    // this way, every entry is tried and one miss still makes the result false.
    found = crypto.Find("BIO_get_new_index", table.BIO_get_new_index) && found;
    found = crypto.Find("BIO_meth_new", table.BIO_meth_new) && found;
    found = crypto.Find("BIO_meth_free", table.BIO_meth_free) && found;
    found = crypto.Find("BIO_meth_set_read_ex", table.BIO_meth_set_read_ex) && found;
    found = crypto.Find("BIO_meth_set_write_ex", table.BIO_meth_set_write_ex) && found;
    found = crypto.Find("BIO_meth_set_ctrl", table.BIO_meth_set_ctrl) && found;
    found = crypto.Find("BIO_new", table.BIO_new) && found;
    found = crypto.Find("BIO_free", table.BIO_free) && found;
    found = crypto.Find("BIO_get_data", table.BIO_get_data) && found;
    found = crypto.Find("BIO_set_data", table.BIO_set_data) && found;
    found = crypto.Find("BIO_set_init", table.BIO_set_init) && found;
    found = crypto.Find("BIO_clear_flags", table.BIO_clear_flags) && found;
    found =
        crypto.Find("X509_VERIFY_PARAM_set1_ip_asc", table.X509_VERIFY_PARAM_set1_ip_asc) && found;
    found =
        crypto.Find("X509_verify_cert_error_string", table.X509_verify_cert_error_string) && found;
    found = crypto.Find("EVP_Digest", table.EVP_Digest) && found;
    found = crypto.Find("EVP_md5", table.EVP_md5) && found;
    found = crypto.Find("EVP_sha256", table.EVP_sha256) && found;
    return found;
}

bool FindSsl(const SharedLibrary &ssl, OpenSslLibrary &table)
{
    bool found = ssl.Find("TLS_client_method", table.TLS_client_method);
    found = ssl.Find("SSL_CTX_new", table.SSL_CTX_new) && found;
    found = ssl.Find("SSL_CTX_free", table.SSL_CTX_free) && found;
    // The ctrl functions are looked up because OpenSSL defines calls such as
    // SSL_set_tlsext_host_name as macros over them, with no symbol of their own.
    found = ssl.Find("SSL_CTX_ctrl", table.SSL_CTX_ctrl) && found;
    found = ssl.Find("SSL_CTX_set_default_verify_paths", table.SSL_CTX_set_default_verify_paths)
        && found;
    found = ssl.Find("SSL_CTX_set_verify", table.SSL_CTX_set_verify) && found;
    found = ssl.Find("SSL_CTX_set_options", table.SSL_CTX_set_options) && found;
    found =
        ssl.Find("SSL_CTX_set_default_read_buffer_len", table.SSL_CTX_set_default_read_buffer_len)
        && found;
    found = ssl.Find("SSL_new", table.SSL_new) && found;
    found = ssl.Find("SSL_free", table.SSL_free) && found;
    found = ssl.Find("SSL_set_bio", table.SSL_set_bio) && found;
    found = ssl.Find("SSL_get0_param", table.SSL_get0_param) && found;
    found = ssl.Find("SSL_set_hostflags", table.SSL_set_hostflags) && found;
    found = ssl.Find("SSL_ctrl", table.SSL_ctrl) && found;
    found = ssl.Find("SSL_set1_host", table.SSL_set1_host) && found;
    found = ssl.Find("SSL_connect", table.SSL_connect) && found;
    found = ssl.Find("SSL_get_verify_result", table.SSL_get_verify_result) && found;
    found = ssl.Find("SSL_read_ex", table.SSL_read_ex) && found;
    found = ssl.Find("SSL_write_ex", table.SSL_write_ex) && found;
    found = ssl.Find("SSL_get_error", table.SSL_get_error) && found;
    return found;
}

} // namespace

const OpenSslLibrary *OpenSsl()
{
    // A static initialiser runs once, even when several threads arrive together. A failure is kept
    // as well, so the libraries are not tried again in this process.
    static const OpenSslLibrary *const loaded = []() -> const OpenSslLibrary * {
        // These are static so that the libraries and the table outlast the lambda: the returned
        // pointer and the function addresses in it are used long afterwards.
        static const SharedLibrary crypto("libcrypto.so.3");
        static const SharedLibrary ssl("libssl.so.3");
        static OpenSslLibrary table;
        if (!crypto.Loaded() || !ssl.Loaded())
            return nullptr;
        const bool found = FindCrypto(crypto, table);
        // A table with gaps stays unreachable, since nullptr is returned in its place.
        return FindSsl(ssl, table) && found ? &table : nullptr;
    }();
    return loaded;
}
