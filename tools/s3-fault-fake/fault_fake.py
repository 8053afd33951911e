#!/usr/bin/python3
"""A loopback stand-in for S3 that answers each request with the next reply of a script and
checks every request's signature with botocore, a signer written apart from ours.

Usage: fault_fake.py SCRIPT LOG ACCESS_KEY SECRET REGION
  SCRIPT  a JSON list of replies, taken in turn: {"status": 503, "headers": {...}, "body": "...",
          "cut": true}; "cut" promises more body than it sends and drops the connection;
          {"drop": true} reads the request and closes the connection with no reply at all.
          Once the list is used up every request gets 418 FakeHasNoMoreReplies.
  LOG     one JSON line per request: method, path, query, whether its signature is the one
          botocore reckons, whether its body has the SHA-256 it was signed with, and the
          client's port (requests on one kept connection share it).
It listens on 127.0.0.1 with a free port, prints "port N", and stops when its input closes.
"""
import hashlib
import http.server
import json
import re
import socket
import sys
import threading
import urllib.parse

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

AUTHORIZATION = re.compile(
    r"AWS4-HMAC-SHA256 Credential=(?P<key>[^/]+)/(?P<day>\d{8})/(?P<region>[^/]+)/s3/aws4_request,"
    r"\s*SignedHeaders=(?P<signed>[a-z0-9;-]+),\s*Signature=(?P<signature>[0-9a-f]{64})$"
)


def signature_verdict(method, raw_path, headers, body, access_key, secret, region):
    """'ok', or why the request's signature is not the one botocore reckons."""
    found = AUTHORIZATION.match(headers.get("authorization", ""))
    if not found:
        return "no readable authorization header"
    if found["key"] != access_key:
        return "signed with another access key"
    if found["region"] != region:
        return "signed for another region"
    stamp = headers.get("x-amz-date", "")
    if not stamp.startswith(found["day"]):
        return "x-amz-date is not the day of the credential"
    signed = found["signed"].split(";")
    if "host" not in signed or "x-amz-date" not in signed or "x-amz-content-sha256" not in signed:
        return "host, x-amz-date or x-amz-content-sha256 left unsigned"
    request = AWSRequest(method=method, url="http://" + headers.get("host", "") + raw_path, data=body)
    for name in signed:
        if name not in headers:
            return f"signed header {name} was not sent"
        request.headers[name] = headers[name]
    request.context["timestamp"] = stamp
    token = headers.get("x-amz-security-token")
    signer = S3SigV4Auth(Credentials(access_key, secret, token), "s3", region)
    canonical = signer.canonical_request(request)
    expected = signer.signature(signer.string_to_sign(request, canonical), request)
    return "ok" if expected == found["signature"] else "signature differs"


def payload_verdict(headers, body):
    claimed = headers.get("x-amz-content-sha256", "")
    if claimed == "UNSIGNED-PAYLOAD":
        return "unsigned"
    return "ok" if claimed == hashlib.sha256(body).hexdigest() else "body differs from its hash"


def make_handler(replies, log, access_key, secret, region):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def answer(self):
            length = int(self.headers.get("content-length") or 0)
            body = self.rfile.read(length) if length else b""
            headers = {name.lower(): value for name, value in self.headers.items()}
            split = urllib.parse.urlsplit(self.path)
            entry = {
                "method": self.command,
                "path": split.path,
                "query": split.query,
                "signature": signature_verdict(self.command, self.path, headers, body, access_key, secret, region),
                "payload": payload_verdict(headers, body),
                "length": len(body),
                "content_type": headers.get("content-type"),
                "peer": str(self.client_address[1]),
            }
            with lock:
                log.write(json.dumps(entry) + "\n")
                log.flush()
                reply = replies.pop(0) if replies else {
                    "status": 418,
                    "body": "<Error><Code>FakeHasNoMoreReplies</Code><Message>the script ran out</Message></Error>",
                }
            if reply.get("drop", False):
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            content = reply.get("body", "").encode()
            self.send_response(reply["status"])
            for name, value in reply.get("headers", {}).items():
                self.send_header(name, value)
            cut = reply.get("cut", False)
            self.send_header("Content-Length", str(len(content) + (100000 if cut else 0)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(content)
            self.wfile.flush()
            if cut:
                self.close_connection = True
                self.connection.shutdown(socket.SHUT_RDWR)

        do_GET = do_PUT = do_POST = do_DELETE = do_HEAD = answer

    return Handler


def main():
    script, log_path, access_key, secret, region = sys.argv[1:6]
    with open(script, encoding="utf-8") as f:
        replies = json.load(f)
    log = open(log_path, "w", encoding="utf-8")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(replies, log, access_key, secret, region))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"port {server.server_address[1]}", flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
