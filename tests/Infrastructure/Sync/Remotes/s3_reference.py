#!/usr/bin/python3
"""botocore as the reference for AWS Signature Version 4 in the S3 tests.

  s3_reference.py sign METHOD URL BODY_FILE ACCESS_KEY SECRET_KEY REGION YYYYMMDDTHHMMSSZ
      Prints the headers botocore signs the request with, one "name: value" a line.
  s3_reference.py proxy UPSTREAM_PORT ACCESS_KEY SECRET_KEY REGION
      Listens on a free port of 127.0.0.1 (printed as "listening PORT"), checks the signature of
      every request with botocore and forwards those that match to the S3 server on UPSTREAM_PORT;
      any other request gets 403 SignatureDoesNotMatch.
"""
import datetime
import hashlib
import http.client
import http.server
import re
import sys

import botocore.auth
from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials


def sign(method, url, body_file, access_key, secret_key, region, stamp):
    with open(body_file, "rb") as f:
        body = f.read()
    fixed = datetime.datetime.strptime(stamp, "%Y%m%dT%H%M%SZ")

    class FixedClock(datetime.datetime):
        @classmethod
        def utcnow(cls):
            return fixed

    botocore.auth.datetime.datetime = FixedClock
    request = AWSRequest(method=method, url=url, data=body)
    S3SigV4Auth(Credentials(access_key, secret_key), "s3", region).add_auth(request)
    for name in ("host", "X-Amz-Date", "X-Amz-Content-SHA256", "Authorization"):
        value = request.headers.get(name)
        if name == "host" and value is None:
            value = botocore.auth._host_from_url(url)
        print(f"{name}: {value}")


AUTH = re.compile(
    r"^AWS4-HMAC-SHA256 Credential=([^/]+)/(\d{8})/([^/]*)/s3/aws4_request, "
    r"SignedHeaders=([^,]+), Signature=([0-9a-f]{64})$")


def check(method, path, headers, body, access_key, secret_key, region):
    """None when the request is signed as botocore signs it, else the reason."""
    match = AUTH.match(headers.get("Authorization", ""))
    if not match:
        return "malformed Authorization"
    key, day, scope_region, signed, signature = match.groups()
    if key != access_key or scope_region != region:
        return "wrong credential scope"
    if signed != "host;x-amz-content-sha256;x-amz-date":
        return "unexpected signed headers " + signed
    stamp = headers.get("x-amz-date", "")
    if stamp[:8] != day:
        return "date stamp differs from the request time"
    payload = headers.get("x-amz-content-sha256", "")
    if payload != hashlib.sha256(body).hexdigest():
        return "payload hash differs from the body"
    host = headers.get("Host", "")
    request = AWSRequest(method=method, url="http://" + host + path,
                         headers={"host": host, "x-amz-date": stamp,
                                  "x-amz-content-sha256": payload})
    request.context["timestamp"] = stamp
    auth = S3SigV4Auth(Credentials(access_key, secret_key), "s3", region)
    canonical = auth.canonical_request(request)
    expected = auth.signature(auth.string_to_sign(request, canonical), request)
    if expected != signature:
        return "signature mismatch; canonical request was:\n" + canonical
    return None


def proxy(upstream_port, access_key, secret_key, region):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            problem = check(self.command, self.path, self.headers, body,
                            access_key, secret_key, region)
            if problem:
                sys.stderr.write(f"refused {self.command} {self.path}: {problem}\n")
                sys.stderr.flush()
                answer = (b"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error>"
                          b"<Code>SignatureDoesNotMatch</Code></Error>")
                self.send_response(403)
                self.send_header("Content-Type", "application/xml")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                if self.command != "HEAD":
                    self.wfile.write(answer)
                return
            upstream = http.client.HTTPConnection("127.0.0.1", upstream_port, timeout=60)
            headers = {k: v for k, v in self.headers.items()
                       if k.lower() not in ("connection", "keep-alive", "expect")}
            upstream.request(self.command, self.path, body=body if length else None,
                             headers=headers)
            response = upstream.getresponse()
            data = response.read()
            self.send_response(response.status)
            for name, value in response.getheaders():
                if name.lower() in ("connection", "keep-alive", "transfer-encoding",
                                    "content-length"):
                    continue
                self.send_header(name, value)
            if self.command == "HEAD":
                self.send_header("Content-Length", response.getheader("Content-Length") or "0")
            else:
                self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
            upstream.close()

        do_GET = do_PUT = do_POST = do_DELETE = do_HEAD = handle_any

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"listening {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    if sys.argv[1] == "sign":
        sign(*sys.argv[2:9])
    elif sys.argv[1] == "proxy":
        proxy(int(sys.argv[2]), *sys.argv[3:6])
    else:
        sys.exit("unknown command")
