"""A small web server for the tests, on 127.0.0.1 with an ephemeral port.

    webserver.py DOCROOT LOG [CERT KEY]

Answers GET requests with the file DOCROOT/<path> (status 200), or 404.
The path "/drop" closes the connection without an answer. Every request
line's target is appended to LOG. With CERT and KEY it speaks HTTPS. Prints
the port on the first line of its output, then serves until stdin closes or
it is killed.
"""
import http.server
import os
import ssl
import sys
import threading
import urllib.parse


def main():
    docroot, log = sys.argv[1], sys.argv[2]
    cert = sys.argv[3] if len(sys.argv) > 4 else None
    key = sys.argv[4] if len(sys.argv) > 4 else None

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def do_GET(self):
            with open(log, "a", encoding="latin-1") as f:
                f.write(self.path + "\n")
            path = urllib.parse.urlsplit(self.path).path
            if path == "/drop":
                self.close_connection = True
                self.connection.shutdown(2)
                return
            name = os.path.normpath(os.path.join(docroot, path.lstrip("/")))
            if not name.startswith(os.path.abspath(docroot)) or not os.path.isfile(name):
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            with open(name, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # Ends when the test closes our stdin.
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    docroot = sys.argv[1]
    sys.argv[1] = os.path.abspath(docroot)
    main()
