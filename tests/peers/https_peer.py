#!/usr/bin/env python3
"""A scripted HTTPS server for tests, listening on 127.0.0.1 only.

Started by a test (see tests/common/HttpsPeer.h) with a server certificate from a certificate authority the
test made itself. It prints "ready <port>" once it accepts connections, then takes commands, one per line,
on its standard input and answers each with one line on its standard output:

    routes <json array>   replace the scripted routes            -> "ok" or "error <text>"
    log                   every request received so far          -> "log <json array>"
    clear                 forget the received requests           -> "ok"
    quit                  stop                                   -> "bye"
    names <json array>    host names the CONNECT relay admits     -> "ok"
    relay                 the port of the CONNECT relay           -> "relay <port>"

The CONNECT relay (an HTTP proxy on 127.0.0.1 that only tunnels) lets a client reach this peer under a
bank's real host name: "CONNECT www.bank.example:443" is tunnelled to the peer when the name is among the
admitted names (any port), and refused with 403 otherwise. The client still verifies the peer's certificate
against the name, so the test's certificate must carry it.

It stops by itself when its standard input closes (the test is gone) or after --lifetime seconds.

A route is a JSON object; every key but "path" is optional:
    path            the request path to answer, without the query ("/login"); with a "?" the query must match too.
                    Runs of "/" count as one, so the update server's paths ("//updates/liveupdate/...")
                    match however the request spells them
    method          "GET", "POST", ... (any method when absent or "*")
    times           answer this many requests, then let later routes answer
    status          the status code (200; 302 with "redirect")
    headers         extra answer headers: an object, or a list of [name, value] pairs (names may repeat)
    setCookies      a list of Set-Cookie values
    cookies         an object name -> value, sent as Set-Cookie headers made by http.cookies (path "/",
                    Secure, HttpOnly)
    requireCookies  an object name -> value that the request's Cookie header must hold, else status
                    requireCookiesStatus (401) with the body "missing cookie"
    redirect        a Location; "{port}" in it becomes this peer's port
    body            the answer's text (UTF-8); or bodyBase64, or bodySize (that many "x"), or file (the
                    bytes of that local file, read when the request comes: a published release folder),
                    or echo: true (the request itself as JSON: method, path, headers, body as text)
    contentType     the answer's Content-Type ("text/plain; charset=utf-8")
    delay           seconds to wait before answering
    drop            close the connection without answering
    truncateAfter   send the headers (with the full length) and only this many bytes of the body, then
                    close the connection
    noLength        send the body without a Content-Length and end it by closing the connection
    holdAfter       send the headers (with the full length) and this many bytes of the body, then wait
                    holdFor seconds (30) before the rest: a download the client sees under way
    handler         "module:function": a function of a bank module beside this file (clx_login.py, ...)
                    answers the request instead of the keys above (but "delay", "drop", "holdAfter"
                    and "times" still apply). It gets the request and the peer's state and returns (status, headers, body):
                      request  a dict: method, path (with the query), query (name -> list of values),
                               headers (lower-case name -> value), cookies (name -> value), body (bytes),
                               form (the body as a list of (name, value) pairs by urllib's parse_qsl, with
                               blank values kept), parts (the multipart parts as in "log", or None),
                               route (the route itself: a test passes a handler its settings as route keys)
                      state    a dict kept while the peer runs, where handlers keep their sessions and
                               counters; a "routes" command empties it, so a test starts from a clean bank
                      headers  a list of (name, value) pairs (Set-Cookie, Location, Content-Type; the
                               content type defaults to "text/xml; charset=utf-8"); body bytes or text
    A handler's exception answers 500 with the exception's text.
A request that no route answers gets 404 with the body "no route".
"""

import argparse
import base64
import email.parser
import email.policy
import http.cookies
import json
import os
import re
import socket
import ssl
import struct
import sys
import threading
import time
import importlib
import traceback
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MAX_BODY = 16 * 1024 * 1024
SLASHES = re.compile("/{2,}")


class Peer:
    def __init__(self):
        self.lock = threading.Lock()
        self.routes = []
        self.uses = []
        self.log = []
        self.port = 0
        self.names = set()
        self.state = {}

    def set_routes(self, routes):
        if not isinstance(routes, list) or not all(isinstance(r, dict) and "path" in r for r in routes):
            raise ValueError("routes must be a list of objects with a path")
        with self.lock:
            self.routes = routes
            self.uses = [0] * len(routes)
            self.state = {}

    def record(self, entry):
        with self.lock:
            self.log.append(entry)

    def route_for(self, method, full_path):
        full_path = SLASHES.sub("/", full_path)
        path = full_path.split("?", 1)[0]
        with self.lock:
            for index, route in enumerate(self.routes):
                wanted = SLASHES.sub("/", route["path"])
                if wanted != (full_path if "?" in wanted else path):
                    continue
                if route.get("method", "*") not in ("*", method):
                    continue
                times = route.get("times")
                if times is not None and self.uses[index] >= times:
                    continue
                self.uses[index] += 1
                return route
        return None


PEER = Peer()


def multipart_parts(content_type, body):
    """The parts of a multipart/form-data body, decoded by the standard library's email parser."""
    if not content_type.lower().startswith("multipart/"):
        return None
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return None
    parts = []
    for part in message.iter_parts():
        payload = part.get_payload(decode=True) or b""
        parts.append({"name": part.get_param("name", header="content-disposition"),
                      "filename": part.get_filename(),
                      "contentType": part.get_content_type(),
                      "contentBase64": base64.b64encode(payload).decode("ascii")})
    return parts


def parse_cookies(header):
    cookies = {}
    for part in (header or "").split(";"):
        if "=" in part:
            name, value = part.split("=", 1)
            cookies[name.strip()] = value.strip()
    return cookies


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "TestPeer"
    sys_version = ""

    def log_message(self, format, *args):  # quiet: the test reads the log it asks for
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError, socket.timeout, OSError):
            self.close_connection = True

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length > MAX_BODY:
            raise ValueError("request body too large")
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            chunks = []
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    break
                chunks.append(self.rfile.read(size))
                self.rfile.readline()
            return b"".join(chunks)
        return self.rfile.read(length) if length > 0 else b""

    def answer(self):
        body = self.read_body()
        headers = [[name, value] for name, value in self.headers.items()]
        entry = {"method": self.command, "path": self.path, "headers": headers,
                 "bodyBase64": base64.b64encode(body).decode("ascii")}
        try:
            parts = multipart_parts(self.headers.get("Content-Type", ""), body)
        except Exception:  # a broken upload is recorded without parts
            parts = None
        if parts is not None:
            entry["parts"] = parts
        PEER.record(entry)
        route = PEER.route_for(self.command, self.path)
        if route is None:
            self.send_answer(404, [], [], b"no route", "text/plain; charset=utf-8")
            return
        delay = float(route.get("delay", 0))
        if delay > 0:
            time.sleep(delay)
        if route.get("drop"):
            self.reset()
            return
        required = route.get("requireCookies") or {}
        sent = parse_cookies(self.headers.get("Cookie"))
        if any(sent.get(name) != value for name, value in required.items()):
            self.send_answer(int(route.get("requireCookiesStatus", 401)), [], [], b"missing cookie",
                             "text/plain; charset=utf-8")
            return
        if "handler" in route:
            self.answer_by_handler(route, body, headers, parts)
            return
        extra = route.get("headers") or []
        if isinstance(extra, dict):
            extra = list(extra.items())
        status = int(route.get("status", 302 if "redirect" in route else 200))
        if "redirect" in route:
            extra = extra + [["Location", route["redirect"].replace("{port}", str(PEER.port))]]
        if route.get("echo"):
            answer = json.dumps({"method": self.command, "path": self.path, "headers": headers,
                                 "body": body.decode("utf-8", "replace")}).encode("utf-8")
            content_type = "application/json"
        elif "bodyBase64" in route:
            answer = base64.b64decode(route["bodyBase64"])
            content_type = route.get("contentType", "application/octet-stream")
        elif "file" in route:
            with open(route["file"], "rb") as published:
                answer = published.read()
            content_type = route.get("contentType", "application/octet-stream")
        elif "bodySize" in route:
            answer = b"x" * int(route["bodySize"])
            content_type = route.get("contentType", "text/plain; charset=utf-8")
        else:
            answer = str(route.get("body", "")).encode("utf-8")
            content_type = route.get("contentType", "text/plain; charset=utf-8")
        cookies = list(route.get("setCookies") or [])
        jar = http.cookies.SimpleCookie()
        for name, value in (route.get("cookies") or {}).items():
            jar[name] = value
            jar[name]["path"] = "/"
            jar[name]["secure"] = True
            jar[name]["httponly"] = True
        cookies += [morsel.OutputString() for morsel in jar.values()]
        self.send_answer(status, extra, cookies, answer, content_type,
                         route.get("truncateAfter"), bool(route.get("noLength")),
                         route.get("holdAfter"), float(route.get("holdFor", 30)))

    def answer_by_handler(self, route, body, headers, parts):
        module_name, _, function_name = route["handler"].partition(":")
        try:
            folder = os.path.dirname(os.path.abspath(__file__))
            if folder not in sys.path:
                sys.path.insert(0, folder)
            function = getattr(importlib.import_module(module_name), function_name)
            query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True)
            try:
                form = urllib.parse.parse_qsl(body.decode("utf-8"), keep_blank_values=True)
            except UnicodeDecodeError:
                form = []
            request = {"method": self.command, "path": self.path, "query": query,
                       "headers": {name.lower(): value for name, value in headers},
                       "cookies": parse_cookies(self.headers.get("Cookie")), "body": body, "form": form,
                       "parts": parts, "route": route}
            with PEER.lock:
                state = PEER.state
            status, answer_headers, answer = function(request, state)
        except Exception as error:  # the test reads the failure in the answer
            text = "handler failed: %s\n%s" % (error, traceback.format_exc())
            self.send_answer(500, [], [], text.encode("utf-8"), "text/plain; charset=utf-8")
            return
        if isinstance(answer, str):
            answer = answer.encode("utf-8")
        content_type = "text/xml; charset=utf-8"
        extra, cookies = [], []
        for header, value in answer_headers or []:
            if header.lower() == "content-type":
                content_type = value
            elif header.lower() == "set-cookie":
                cookies.append(value)
            else:
                extra.append([header, value])
        self.send_answer(int(status), extra, cookies, answer or b"", content_type,
                         hold_after=route.get("holdAfter"), hold_for=float(route.get("holdFor", 30)))

    def reset(self):
        # An abrupt reset, as a server or proxy that dies mid-exchange.
        self.wfile.flush()
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.close_connection = True
        self.connection.close()

    def send_answer(self, status, headers, cookies, body, content_type, truncate_after=None, no_length=False,
                    hold_after=None, hold_for=30.0):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        if no_length:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if truncate_after is not None:
            # The part sent arrives; then the connection ends short of the announced length.
            self.wfile.write(body[:int(truncate_after)])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif hold_after is not None:
            # The first part arrives; the rest only after the wait, if the client still listens.
            self.wfile.write(body[:int(hold_after)])
            self.wfile.flush()
            time.sleep(hold_for)
            self.wfile.write(body[int(hold_after):])
        elif self.command != "HEAD":
            self.wfile.write(body)

    def __getattr__(self, name):
        if name.startswith("do_"):
            return self.answer
        raise AttributeError(name)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, context):
        self.context = context
        super().__init__(("127.0.0.1", 0), Handler)

    def finish_request(self, request, client_address):
        # The handshake runs here, in the connection's own thread, so a client that stalls or refuses the
        # certificate never holds up the others.
        request.settimeout(30)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        pass


class RelayHandler(threading.Thread):
    """One client of the CONNECT relay: reads the CONNECT request, then pipes bytes both ways."""

    def __init__(self, client):
        super().__init__(daemon=True)
        self.client = client

    def run(self):
        try:
            self.client.settimeout(30)
            request = b""
            while b"\r\n\r\n" not in request and len(request) < 8192:
                chunk = self.client.recv(1024)
                if not chunk:
                    return
                request += chunk
            line = request.split(b"\r\n", 1)[0].decode("latin-1")
            parts = line.split()
            host = ""
            if len(parts) == 3 and parts[0] == "CONNECT":
                host = parts[1].rsplit(":", 1)[0].strip("[]").lower()
            with PEER.lock:
                admitted = host in PEER.names
            if not admitted:
                self.client.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                return
            upstream = socket.create_connection(("127.0.0.1", PEER.port), timeout=30)
            self.client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.client.settimeout(None)
            upstream.settimeout(None)
            threading.Thread(target=pipe, args=(upstream, self.client), daemon=True).start()
            pipe(self.client, upstream)
        except OSError:
            pass
        finally:
            try:
                self.client.close()
            except OSError:
                pass


def pipe(source, target):
    try:
        while True:
            data = source.recv(65536)
            if not data:
                break
            target.sendall(data)
    except OSError:
        pass
    finally:
        for end in (source, target):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass


def serve_relay(listener):
    while True:
        try:
            client, _ = listener.accept()
        except OSError:
            return
        RelayHandler(client).start()


def reply(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cert", required=True, help="server certificate (PEM)")
    parser.add_argument("--key", required=True, help="server private key (PEM)")
    parser.add_argument("--lifetime", type=float, default=120.0, help="seconds before the peer stops by itself")
    args = parser.parse_args()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = Server(context)
    PEER.port = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    relay = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    relay.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    relay.bind(("127.0.0.1", 0))
    relay.listen(16)
    threading.Thread(target=serve_relay, args=(relay,), daemon=True).start()
    watchdog = threading.Timer(args.lifetime, lambda: os._exit(3))
    watchdog.daemon = True
    watchdog.start()
    reply("ready %d" % PEER.port)

    for line in sys.stdin:
        command, _, argument = line.strip().partition(" ")
        if command == "routes":
            try:
                PEER.set_routes(json.loads(argument))
                reply("ok")
            except ValueError as error:
                reply("error " + str(error).replace("\n", " "))
        elif command == "log":
            with PEER.lock:
                reply("log " + json.dumps(PEER.log))
        elif command == "clear":
            with PEER.lock:
                PEER.log = []
            reply("ok")
        elif command == "names":
            try:
                names = json.loads(argument)
                if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
                    raise ValueError("names must be a list of texts")
                with PEER.lock:
                    PEER.names = {n.lower() for n in names}
                reply("ok")
            except ValueError as error:
                reply("error " + str(error).replace("\n", " "))
        elif command == "relay":
            reply("relay %d" % relay.getsockname()[1])
        elif command == "quit":
            reply("bye")
            break
        elif command:
            reply("error unknown command")
    os._exit(0)


if __name__ == "__main__":
    main()
