#!/usr/bin/env python3
"""A TCP relay for the resume benchmark: it passes connections on to a server, counts the bytes it
passes from the server to the client, and cuts the first connection once, after a given number of
those bytes, with an orderly close (the client sees the end of the stream, as when a line drops).
Every later connection is passed whole.

    cut_relay.py SERVER_PORT CUT_BYTES STATS_FILE PORT_FILE

It listens on a free port of 127.0.0.1, which it writes into PORT_FILE once it accepts
connections (so that nobody needs to knock, which would count as the first connection), and
connects to 127.0.0.1:SERVER_PORT. On SIGTERM it writes STATS_FILE and ends: one line per
connection, in the order they came,

    BYTES_TO_CLIENT CUT RANGE REQUEST_LINE

where CUT is "cut" or "whole", RANGE is the value of the first request's Range field or "-", and
REQUEST_LINE is the first request's first line.
"""

import os
import signal
import socket
import sys
import threading

BLOCK = 256 * 1024


class Connection:
    def __init__(self, number):
        self.number = number
        self.to_client = 0
        self.cut = False
        self.head = b""
        self.lock = threading.Lock()

    def request_line(self):
        return self.head.split(b"\r\n", 1)[0].decode("latin-1") or "-"

    def range_value(self):
        for line in self.head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"range":
                return value.strip().decode("latin-1")
        return "-"


connections = []
connections_lock = threading.Lock()


def close_quietly(sock):
    try:
        sock.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass
    sock.close()


def client_to_server(client, server, connection):
    try:
        while True:
            data = client.recv(BLOCK)
            if not data:
                break
            with connection.lock:
                if b"\r\n\r\n" not in connection.head:
                    connection.head += data
            server.sendall(data)
        server.shutdown(socket.SHUT_WR)
    except OSError:
        pass


def server_to_client(client, server, connection, cut_after):
    try:
        while True:
            data = server.recv(BLOCK)
            if not data:
                break
            if cut_after is not None and connection.to_client + len(data) >= cut_after:
                data = data[: cut_after - connection.to_client]
                connection.to_client += len(data)
                connection.cut = True
                client.sendall(data)
                break
            connection.to_client += len(data)
            client.sendall(data)
    except OSError:
        pass
    close_quietly(client)
    close_quietly(server)


def serve(client, server_port, cut_after):
    with connections_lock:
        connection = Connection(len(connections))
        connections.append(connection)
    try:
        server = socket.create_connection(("127.0.0.1", server_port))
    except OSError:
        close_quietly(client)
        return
    for sock in (client, server):
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    upstream = threading.Thread(
        target=client_to_server, args=(client, server, connection), daemon=True
    )
    upstream.start()
    server_to_client(client, server, connection, cut_after if connection.number == 0 else None)


def write_stats(path):
    with connections_lock:
        lines = [
            "%d %s %s %s\n"
            % (
                c.to_client,
                "cut" if c.cut else "whole",
                c.range_value(),
                c.request_line(),
            )
            for c in connections
        ]
    with open(path, "w", encoding="utf-8") as stats:
        stats.writelines(lines)


def main():
    server_port, cut_after = (int(a) for a in sys.argv[1:3])
    stats_path, port_path = sys.argv[3:5]

    def on_term(_signal, _frame):
        write_stats(stats_path)
        # Threads still blocked in a socket call end with the process.
        os._exit(0)

    signal.signal(signal.SIGTERM, on_term)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    with open(port_path + ".new", "w", encoding="utf-8") as port_file:
        port_file.write("%d\n" % listener.getsockname()[1])
    os.rename(port_path + ".new", port_path)
    while True:
        client, _address = listener.accept()
        threading.Thread(
            target=serve, args=(client, server_port, cut_after), daemon=True
        ).start()


if __name__ == "__main__":
    main()
