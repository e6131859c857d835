# Shared by the benchmark scripts (source it): a tmpfs work folder holding generated files, nginx
# serving them over HTTP (on 127.0.0.1 and, where the loopback has it, on ::1) and over TLS (under a
# certificate authority made here), vsftpd over FTP (passive mode only, on port 21 of a loopback
# address of its own), a clean HOME for every tool, and the clean-up of all of it on exit.
#
# After bench_setup SIZE_MIB [CUT_SIZE_MIB]:
#   BENCH_DIR       the work folder (a tmpfs)
#   BENCH_SOURCE    the served file, SIZE_MIB MiB
#   BENCH_TARGET    where every tool writes its download ($HOME/Desktop/big.bin)
#   BENCH_HTTP_URL  the file over HTTP
#   BENCH_HTTP_PORT nginx's HTTP port
#   BENCH_HTTP6_URL the file over HTTP from [::1]; empty where the loopback has no ::1
#   BENCH_HTTPS_URL the file over TLS 1.3, TLS_AES_128_GCM_SHA256 being the only cipher offered
#   BENCH_HTTPS_PROBE_URL   a 64 KiB file over TLS, to find out quickly whether a tool speaks it
#   BENCH_TLS_LOG   nginx's log of the TLS requests: protocol, cipher, status, bytes sent
#   BENCH_CA_FILE   the certificate authority (PEM) that signed the TLS server's certificate,
#                   which is for 127.0.0.1 and localhost
#   BENCH_CUT_SOURCE, BENCH_CUT_TARGET, BENCH_CUT_PATH
#                   a second file of CUT_SIZE_MIB MiB (when given and not 0), for the resume
#                   benchmark: its path on the server, and where the tools write it
#   BENCH_FTP_URL   the file over FTP; empty when vsftpd can't run here (it needs root)
#   BENCH_FTP_ADDRESS
#   BENCH_SERVERS   nginx and vsftpd versions
# Run tools under bench_env, which gives them the clean HOME, no proxy variables and no
# certificate locations (each tool is given BENCH_CA_FILE on its own).

BENCH_PIDS=()
BENCH_MOUNTED=0

bench_log() {
    echo "bench: $*" >&2
}

bench_cleanup() {
    local pid
    for pid in "${BENCH_PIDS[@]}"; do
        kill -TERM -- "-$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    BENCH_PIDS=()
    if [ -n "${BENCH_DIR:-}" ] && [ -d "$BENCH_DIR" ]; then
        if [ "$BENCH_MOUNTED" = 1 ]; then
            umount "$BENCH_DIR" 2>/dev/null || umount -l "$BENCH_DIR" || true
        else
            rm -rf -- "$BENCH_DIR"
        fi
        rmdir -- "$BENCH_DIR" 2>/dev/null || true
    fi
}

# A TCP port free on address right now (0 asks the system for one), or nothing when the port given
# can't be bound.
bench_free_port() {
    python3 - "$1" "$2" <<'EOF'
import socket, sys
s = socket.socket(socket.AF_INET6 if ":" in sys.argv[1] else socket.AF_INET)
try:
    s.bind((sys.argv[1], int(sys.argv[2])))
except OSError:
    sys.exit(1)
print(s.getsockname()[1])
EOF
}

# Waits until address:port accepts connections; false after about ten seconds.
bench_wait_for_port() {
    local tries
    for tries in $(seq 100); do
        if python3 -c "import socket,sys; socket.create_connection((sys.argv[1], int(sys.argv[2])), 1)" \
            "$1" "$2" 2>/dev/null; then
            return 0
        fi
        sleep 0.1
    done
    return 1
}

bench_env() {
    env -u http_proxy -u https_proxy -u ftp_proxy -u all_proxy -u no_proxy \
        -u HTTP_PROXY -u HTTPS_PROXY -u FTP_PROXY -u ALL_PROXY -u NO_PROXY \
        -u XDG_DESKTOP_DIR \
        -u SSL_CERT_FILE -u SSL_CERT_DIR -u CURL_CA_BUNDLE \
        HOME="$BENCH_DIR/home" XDG_CONFIG_HOME="$BENCH_DIR/home/.config" \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-bench-bus \
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-bench-system-bus \
        "$@"
}

# A certificate authority and a server certificate for 127.0.0.1 and localhost signed by it, both
# P-256 keys, valid for two days, in $BENCH_DIR/tls.
bench_make_certificates() {
    local dir=$BENCH_DIR/tls
    mkdir -p "$dir"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
        -subj "/CN=Dawnfetch benchmark authority" \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
        -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>"$dir/openssl.log"
    openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$dir/server.key" -out "$dir/server.csr" 2>>"$dir/openssl.log"
    printf '%s\n' 'basicConstraints=critical,CA:FALSE' 'keyUsage=critical,digitalSignature' \
        'extendedKeyUsage=serverAuth' 'subjectAltName=IP:127.0.0.1,DNS:localhost' >"$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
        -CAcreateserial -days 2 -extfile "$dir/server.ext" -out "$dir/server.pem" \
        2>>"$dir/openssl.log"
    BENCH_CA_FILE=$dir/ca.pem
}

bench_start_nginx() {
    local port tls_port
    port=$(bench_free_port 127.0.0.1 0)
    tls_port=$(bench_free_port 127.0.0.1 0)
    while [ "$tls_port" = "$port" ]; do
        tls_port=$(bench_free_port 127.0.0.1 0)
    done
    mkdir -p "$BENCH_DIR/nginx"
    BENCH_TLS_LOG=$BENCH_DIR/nginx/tls.log
    local listen6=""
    if bench_free_port ::1 "$port" >/dev/null 2>&1; then
        listen6="listen [::1]:$port default_server;"
    fi
    cat >"$BENCH_DIR/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
pid $BENCH_DIR/nginx/nginx.pid;
error_log $BENCH_DIR/nginx/error.log;
events { worker_connections 64; }
http {
    access_log off;
    client_body_temp_path $BENCH_DIR/nginx/body;
    proxy_temp_path $BENCH_DIR/nginx/proxy;
    fastcgi_temp_path $BENCH_DIR/nginx/fastcgi;
    uwsgi_temp_path $BENCH_DIR/nginx/uwsgi;
    scgi_temp_path $BENCH_DIR/nginx/scgi;
    default_type application/octet-stream;
    sendfile on;
    log_format tls '\$ssl_protocol \$ssl_cipher \$status \$body_bytes_sent';
    server {
        listen 127.0.0.1:$port default_server;
        $listen6
        root $BENCH_DIR/www;
    }
    server {
        listen 127.0.0.1:$tls_port ssl default_server;
        root $BENCH_DIR/www;
        access_log $BENCH_TLS_LOG tls;
        ssl_certificate $BENCH_DIR/tls/server.pem;
        ssl_certificate_key $BENCH_DIR/tls/server.key;
        ssl_protocols TLSv1.3;
        ssl_conf_command Ciphersuites TLS_AES_128_GCM_SHA256;
        ssl_session_cache off;
        ssl_session_tickets off;
    }
}
EOF
    setsid /usr/sbin/nginx -p "$BENCH_DIR/nginx" -c "$BENCH_DIR/nginx/nginx.conf" \
        -e "$BENCH_DIR/nginx/error.log" </dev/null >"$BENCH_DIR/nginx/output.log" 2>&1 &
    BENCH_PIDS+=($!)
    if ! bench_wait_for_port 127.0.0.1 "$port" || ! bench_wait_for_port 127.0.0.1 "$tls_port"; then
        cat "$BENCH_DIR/nginx/output.log" "$BENCH_DIR/nginx/error.log" >&2 || true
        bench_log "nginx did not come up"
        return 1
    fi
    BENCH_HTTP_PORT=$port
    BENCH_HTTP_URL="http://127.0.0.1:$port/big.bin"
    BENCH_HTTP6_URL=""
    if [ -n "$listen6" ] && bench_wait_for_port ::1 "$port"; then
        BENCH_HTTP6_URL="http://[::1]:$port/big.bin"
    fi
    BENCH_HTTPS_URL="https://127.0.0.1:$tls_port/big.bin"
    BENCH_HTTPS_PROBE_URL="https://127.0.0.1:$tls_port/probe.bin"
}

# vsftpd on port 21 (an ftp:// address always means port 21) of the first free loopback address
# from 127.0.0.2 on. It needs root: it confines anonymous sessions to their folder with chroot.
bench_start_vsftpd() {
    BENCH_FTP_URL=""
    if [ "$(id -u)" -ne 0 ]; then
        bench_log "not root: no FTP benchmark (vsftpd needs root, and port 21)"
        return 0
    fi
    local address="" last
    for last in $(seq 2 250); do
        if bench_free_port "127.0.0.$last" 21 >/dev/null; then
            address="127.0.0.$last"
            break
        fi
    done
    if [ -z "$address" ]; then
        bench_log "no loopback address with port 21 free: no FTP benchmark"
        return 0
    fi
    # Passive data ports: four from a free one on, enough for one transfer at a time.
    local passive_port
    passive_port=$(bench_free_port "$address" 0)
    mkdir -p "$BENCH_DIR/vsftpd" /var/run/vsftpd/empty
    cat >"$BENCH_DIR/vsftpd/vsftpd.conf" <<EOF
listen=YES
listen_ipv6=NO
listen_address=$address
listen_port=21
background=NO
anonymous_enable=YES
local_enable=NO
write_enable=NO
anon_root=$BENCH_DIR/ftp
connect_from_port_20=NO
seccomp_sandbox=NO
secure_chroot_dir=/var/run/vsftpd/empty
port_enable=NO
pasv_enable=YES
pasv_min_port=$passive_port
pasv_max_port=$((passive_port + 3))
xferlog_enable=NO
EOF
    setsid /usr/sbin/vsftpd "$BENCH_DIR/vsftpd/vsftpd.conf" \
        </dev/null >"$BENCH_DIR/vsftpd/output.log" 2>&1 &
    BENCH_PIDS+=($!)
    if ! bench_wait_for_port "$address" 21; then
        cat "$BENCH_DIR/vsftpd/output.log" >&2 || true
        bench_log "vsftpd did not come up"
        return 1
    fi
    BENCH_FTP_ADDRESS=$address
    BENCH_FTP_URL="ftp://$address/big.bin"
}

bench_setup() {
    local size_mib=$1 cut_size_mib=${2:-0}
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
    # Every file lives in memory, so no disk takes part in the figures: a tmpfs of our own when we
    # may mount one, else /dev/shm.
    if [ "$(id -u)" -eq 0 ]; then
        BENCH_DIR=$(mktemp -d /tmp/dawnfetch-bench.XXXXXX)
        if mount -t tmpfs -o "size=$((2 * size_mib + 2 * cut_size_mib + 256))m,mode=0755" dawnfetch-bench "$BENCH_DIR"; then
            BENCH_MOUNTED=1
        else
            rmdir "$BENCH_DIR"
            BENCH_DIR=""
        fi
    fi
    if [ -z "${BENCH_DIR:-}" ]; then
        BENCH_DIR=$(mktemp -d /dev/shm/dawnfetch-bench.XXXXXX)
    fi
    chmod 755 "$BENCH_DIR"
    mkdir -p "$BENCH_DIR/www" "$BENCH_DIR/ftp" "$BENCH_DIR/home/Desktop" \
        "$BENCH_DIR/home/.config/Orrin Software Corporation"
    chmod 755 "$BENCH_DIR/ftp"
    # A direct connection: no dial-up.
    printf '[Dawnfetch]\nisDialUp=NO\n' \
        >"$BENCH_DIR/home/.config/Orrin Software Corporation/Dawnfetch.conf"

    BENCH_SOURCE="$BENCH_DIR/www/big.bin"
    BENCH_TARGET="$BENCH_DIR/home/Desktop/big.bin"
    bench_log "writing a $size_mib MiB file into $BENCH_DIR"
    head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$BENCH_SOURCE"
    chmod 644 "$BENCH_SOURCE"
    ln "$BENCH_SOURCE" "$BENCH_DIR/ftp/big.bin"
    head -c 65536 /dev/urandom >"$BENCH_DIR/www/probe.bin"
    if [ "$cut_size_mib" -gt 0 ]; then
        BENCH_CUT_PATH=/cut.bin
        BENCH_CUT_SOURCE="$BENCH_DIR/www/cut.bin"
        BENCH_CUT_TARGET="$BENCH_DIR/home/Desktop/cut.bin"
        bench_log "writing a $cut_size_mib MiB file for the resume benchmark"
        head -c "$((cut_size_mib * 1024 * 1024))" /dev/urandom >"$BENCH_CUT_SOURCE"
    fi
    chmod 644 "$BENCH_DIR"/www/*.bin

    bench_make_certificates
    bench_start_nginx
    bench_start_vsftpd
    BENCH_SERVERS="$(/usr/sbin/nginx -v 2>&1 | sed 's/.*version: //'), vsftpd $(dpkg-query -W -f='${Version}' vsftpd 2>/dev/null)"
}
