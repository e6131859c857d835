#!/usr/bin/env python3
"""Writes the committed seed inputs of the fuzz targets into seeds/<target>/.

The address parser takes its input as the address itself, and the digest readers theirs as
the text they read. The two protocol targets read theirs
as ChunkedInput (ChunkedInput.h): the pieces' bytes from the front, then, walking back from the
end, the way the stream ends and each piece's length less one.

    tests/fuzz/seeds.py
"""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent
CRLF = "\r\n"


def chunked(pieces, max_piece, ends_in_error=False):
    pieces = [p.encode("latin-1") if isinstance(p, str) else p for p in pieces]
    tail = [1 if ends_in_error else 0]  # in the order the reader takes them
    for piece in pieces:
        assert 1 <= len(piece) <= max_piece
        length = len(piece) - 1
        tail += [length >> 8, length & 0xFF] if max_piece > 256 else [length]
    return b"".join(pieces) + bytes(reversed(tail))


def apart(text, size):
    return [text[i:i + size] for i in range(0, len(text), size)]


ADDRESSES = {
    "root": "http://alpha",
    "root-slash": "http://alpha/",
    "directory": "http://alpha/dir/",
    "case": "HTTP://Alpha/File.zip",
    "port": "http://alpha:800/a/b.zip",
    "port-not-a-number": "http://alpha:x/a",
    "ftp-colon": "ftp://alpha:210/pub/f.zip",
    "ftp-no-slash": "ftp://alpha",
    "ftp-no-file": "ftp://alpha/pub/",
    "empty-host": "http://",
    "no-slashes": "http:alpha/x",
    "gopher": "gopher://alpha/x",
    "https": "https://alpha/x",
    "https-port": "HTTPS://alpha:8443/a/b.zip",
    "https-no-colon": "https//alpha/x",
    "ftps": "ftps://alpha/pub/f.zip",
    "dl-https": "http://alpha/dl?u=ftp://beta/y&v=https://gamma/z",
    "dl-secure-http": "https://alpha/dl?http://beta/x.zip",
    "dl-ftp": "http://alpha/cgi/dl?ftp://beta/pub/z.zip",
    "dl-http": "http://alpha/dl?http://beta:81/x.zip",
    "dl-both": "http://alpha/dl?u=ftp://beta/y&v=http://gamma/z",
    "dl-nothing": "http://alpha/cgi/dl?name=x",
    "get-not-dl": "http://alpha/get?ftp://beta/z",
    "three-slashes": "http:///x",
    "ipv6-port": "http://[::1]:8080/f",
    "ipv6-ftp": "ftp://[2001:db8::1]:2121/pub/f.zip",
    "ipv6-unclosed": "http://[::1/f",
    "dot-dot": "http://alpha/..",
    "utf8": "http://alpha/\u00e9t\u00e9.zip",
    "long-128": "http://alpha/" + "a" * 115,
    "long-129": "http://alpha/" + "a" * 116,
    "line-break": "ftp://alpha/f\r\nDELE x",
    "escapes": "ftp://alpha/file%20with%20spaces%20%C3%BC.bin",
    "escaped-line-break": "ftp://alpha/a%0D%0Adele%20b",
    "escaped-nul": "http://alpha/a%00.zip",
    "escaped-override": "http://alpha/%E2%80%AEgpj.exe.zip",
    "escaped-not-utf8": "http://alpha/caf%E9.zip",
    "escaped-slashes": "http://alpha/..%2F..%2Fetc%2Fpasswd",
    "override": "http://alpha/\u202egpj.exe.zip",
    "not-utf8": "http://alpha/caf\udce9.zip",  # the byte 0xE9 alone
    "port-then-text": "http://[::1]:20060:20060/j.bin",
    "port-zero": "ftp://alpha:0/f.zip",
}

HTTP = 1024
HEADER_CAPACITY = 32 * 1024 + 1  # HttpResponseHead::kCapacity
SIGNED_MIRROR = "https://mirror.example.org/pub/f.zip?sig=" + "s" * 8000
HTTP_RESPONSES = {
    "ok-one-piece": [f"HTTP/1.0 200 OK{CRLF}Content-Length: 5{CRLF}{CRLF}hello"],
    "ok-three-byte-pieces": apart(f"HTTP/1.1 200 OK{CRLF}Content-Length: 4{CRLF}{CRLF}body", 3),
    "not-found": [f"HTTP/1.1 404 Not Found{CRLF}Server: x{CRLF}{CRLF}"],
    "redirect-split-in-blank-line": [f"HTTP/1.0 302 Found{CRLF}Location: /y{CRLF}\r", f"\n{CRLF}"],
    "no-status-line": ["<html>hi</html>"],
    "short-then-close": ["HTT"],
    "no-reason": [f"HTTP/1.0 404{CRLF}{CRLF}"],
    "no-space": [f"HTTP/1.0{CRLF}{CRLF}"],
    "no-line-end": ["HTTP/1.0 200 OK"],
    "length-huge": [f"HTTP/1.0 200 OK{CRLF}content-length:  99999999999999999999999{CRLF}{CRLF}"],
    "header-too-long": apart(f"HTTP/1.0 200 OK{CRLF}X: " + "x" * (HEADER_CAPACITY + 100)
                             + f"{CRLF}{CRLF}", 1024),
    "error-after-status": [f"HTTP/1.0 200 OK{CRLF}"],
    "blank-line-alone": [f"HTTP/1.0 200 OK{CRLF}", CRLF],
    "end-past-the-buffer": [f"HTTP/1.0 200 OK{CRLF}X: " + "x" * 1000] + ["y" * 1024] * 30
                           + ["z" * 998 + f"{CRLF}{CRLF}" + "b" * 22],
    "two-lengths": [f"HTTP/1.0 200 OK{CRLF}Content-Length: 4{CRLF}Content-Length: 5{CRLF}{CRLF}abcde"],
    "code-not-three-digits": [f"HTTP/1.0 2000 OK{CRLF}{CRLF}"],
    "escape-in-reason": [f"HTTP/1.0 404 \x1b[2KSuccessful download{CRLF}{CRLF}"],
    "redirect-absolute": [f"HTTP/1.1 301 Moved Permanently{CRLF}"
                          f"Location: https://mirror.example.org/pub/f.zip{CRLF}{CRLF}page"],
    "redirect-relative": [f"HTTP/1.1 302 Found{CRLF}location:  ../other/./f.zip?x=1#part {CRLF}"
                          f"Content-Length: 4{CRLF}{CRLF}page"],
    "redirect-to-http": [f"HTTP/1.0 307 Temporary Redirect{CRLF}Location: http://alpha/f{CRLF}{CRLF}"],
    "redirect-ipv6-port": [f"HTTP/1.0 308 Permanent Redirect{CRLF}"
                           f"Location: http://[::1]:8080/a b/\u00e9{CRLF}{CRLF}"],
    "redirect-control": [f"HTTP/1.0 303 See Other{CRLF}Location: /a\x01b{CRLF}{CRLF}"],
    "redirect-other-scheme": [f"HTTP/1.0 302 Found{CRLF}Location: ftp://alpha/f{CRLF}{CRLF}"],
    "redirect-no-location": [f"HTTP/1.0 301 Moved{CRLF}Server: x{CRLF}{CRLF}"],
    "redirect-signed-mirror": apart(f"HTTP/1.1 302 Found{CRLF}Location: {SIGNED_MIRROR}{CRLF}"
                                    f"{CRLF}", 1024),
    "bare-lf": ["HTTP/1.0 200 OK\nContent-Type: text/plain\n\nhello world"],
    "bare-cr-in-field": [f"HTTP/1.1 200 OK{CRLF}X-Note: a\rContent-Length: 2{CRLF}{CRLF}hello"],
    "chunked-bare-lf-head": [f"HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n5{CRLF}hello{CRLF}"
                             f"0{CRLF}{CRLF}"],
    "chunked-trailers": apart(f"HTTP/1.1 200 OK{CRLF}Transfer-Encoding: chunked{CRLF}{CRLF}"
                              f"5;x=y{CRLF}hello{CRLF}0{CRLF}X-Sum: 1{CRLF}{CRLF}", 5),
    "chunk-size-overflow": [f"HTTP/1.1 200 OK{CRLF}Transfer-Encoding: chunked{CRLF}{CRLF}"
                            f"1FFFFFFFFFFFFFFFF{CRLF}hello{CRLF}0{CRLF}{CRLF}"],
    "retry-after-date": [f"HTTP/1.1 503 Service Unavailable{CRLF}"
                         f"Retry-After: Sunday, 03-Jan-27 22:01:00 GMT{CRLF}{CRLF}"],
    "interim-answers": apart(f"HTTP/1.1 100 Continue{CRLF}{CRLF}HTTP/1.1 103 Early Hints\n\n"
                             f"HTTP/1.1 200 OK{CRLF}{CRLF}x", 7),
}
HTTP_ERRORS = {"error-after-status"}

FTP = 255
FTP_REPLIES = {
    "greeting": [f"220 Welcome{CRLF}"],
    "multi-line": [f"220-Hello{CRLF}220-More{CRLF}", f"220 Done{CRLF}"],
    "split-after-marker": ["230 ", f"Logged in{CRLF}"],
    "two-replies-at-once": [f"150 Opening{CRLF}226 Transfer complete{CRLF}"],
    "short-first-chunk": ["22", f"0 x{CRLF}"],
    "no-number": [f"abc{CRLF}"],
    "closed-mid-reply": ["220-partial"],
    "cr-and-lf-apart": ["220 ready\r", "\n"],
    "code-inside-a-line": [f"230-Your quota is 230 MB{CRLF}230-More{CRLF}", f"230 Done{CRLF}"],
    "signed-and-large": [f"-5 x{CRLF}", f"99999999999 y{CRLF}"],
    "dialogue": [f"220 ready{CRLF}", f"331 pass{CRLF}", f"230 in{CRLF}", f"200 type{CRLF}",
                 f"200 port{CRLF}", f"150 list{CRLF}", f"226 done{CRLF}", f"221 bye{CRLF}"],
}

SHA256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
SHA512 = ("ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
          "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f")
SHA256_B64 = "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="
DIGEST_FIELDS = {
    "repr-digest": f"sha-256=:{SHA256_B64}:",
    "repr-digest-both": f"sha-512=:{'A' * 86}==:, sha-256=:{SHA256_B64}:;p=1",
    "dictionary-kinds": 'a=1, b=-2.5, c="x\\"y", d=tok/en, e=?0, f, g=(1 "s");q=:YQ==:',
    "older-digest": f"SHA-256={SHA256_B64}, MD5=kAFQmDzST7DWlj99KOF/cg==",
    "sums-coreutils": f"{SHA256}  file.iso\r\n{SHA256} *other.iso\n",
    "sums-bsd": f"SHA256 (file.iso) = {SHA256}\nSHA512 (file.iso) = {SHA512}\n",
    "sums-escaped": f"\\{SHA256}  fi\\nle.iso\n",
    "input-label": f"http://host/file.iso sha256:{SHA256}",
    "input-sha256sum": f"{SHA512}  http://host/my file.iso",
    "typed-md5": "MD5:900150983cd24fb0d6963f7d28e17f72",
}


def write(target, name, data):
    folder = HERE / "seeds" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    for name, address in ADDRESSES.items():
        write("address_parser", name, address.encode("utf-8", "surrogateescape"))
    for name, pieces in HTTP_RESPONSES.items():
        write("http_header_phase", name, chunked(pieces, HTTP, name in HTTP_ERRORS))
    for name, pieces in FTP_REPLIES.items():
        write("ftp_reply", name, chunked(pieces, FTP))
    for name, text in DIGEST_FIELDS.items():
        write("digest_fields", name, text.encode("latin-1"))


if __name__ == "__main__":
    main()
