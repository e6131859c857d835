# Shared by the benchmark scripts (source it): a tmpfs work folder holding a generated file, nginx
# serving it over HTTP and vsftpd over FTP (active mode, on port 21 of a loopback address of its
# own), a clean HOME for every tool, and the clean-up of all of it on exit.
#
# After bench_setup SIZE_MIB:
#   BENCH_DIR       the work folder (a tmpfs)
#   BENCH_SOURCE    the served file
#   BENCH_TARGET    where every tool writes its download ($HOME/Desktop/big.bin)
#   BENCH_HTTP_URL  the file over HTTP
#   BENCH_FTP_URL   the file over FTP; empty when vsftpd can't run here (it needs root)
#   BENCH_FTP_ADDRESS
#   BENCH_SERVERS   nginx and vsftpd versions
# Run tools under bench_env, which gives them the clean HOME and no proxy variables.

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
s = socket.socket()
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
        HOME="$BENCH_DIR/home" XDG_CONFIG_HOME="$BENCH_DIR/home/.config" \
        DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/dawnfetch-bench-bus \
        "$@"
}

bench_start_nginx() {
    local port
    port=$(bench_free_port 127.0.0.1 0)
    mkdir -p "$BENCH_DIR/nginx"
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
    server {
        listen 127.0.0.1:$port default_server;
        root $BENCH_DIR/www;
    }
}
EOF
    setsid /usr/sbin/nginx -p "$BENCH_DIR/nginx" -c "$BENCH_DIR/nginx/nginx.conf" \
        -e "$BENCH_DIR/nginx/error.log" </dev/null >"$BENCH_DIR/nginx/output.log" 2>&1 &
    BENCH_PIDS+=($!)
    if ! bench_wait_for_port 127.0.0.1 "$port"; then
        cat "$BENCH_DIR/nginx/output.log" "$BENCH_DIR/nginx/error.log" >&2 || true
        bench_log "nginx did not come up"
        return 1
    fi
    BENCH_HTTP_URL="http://127.0.0.1:$port/big.bin"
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
port_enable=YES
pasv_enable=NO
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
    local size_mib=$1
    trap bench_cleanup EXIT
    trap 'exit 130' INT TERM
    # Every file lives in memory, so no disk takes part in the figures: a tmpfs of our own when we
    # may mount one, else /dev/shm.
    if [ "$(id -u)" -eq 0 ]; then
        BENCH_DIR=$(mktemp -d /tmp/dawnfetch-bench.XXXXXX)
        if mount -t tmpfs -o "size=$((2 * size_mib + 256))m,mode=0755" dawnfetch-bench "$BENCH_DIR"; then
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

    bench_start_nginx
    bench_start_vsftpd
    BENCH_SERVERS="$(/usr/sbin/nginx -v 2>&1 | sed 's/.*version: //'), vsftpd $(dpkg-query -W -f='${Version}' vsftpd 2>/dev/null)"
}
