#!/usr/bin/python3
"""Loopback SMTP server for the mail client tests.

Modes: ok (HELO answers AUTH with 500, as aiosmtpd does), auth503 (503 instead),
authrefused (535 to AUTH after EHLO),
silent (accepts and never answers), close (greets, reads one line, closes).
Recipients starting with "defer" get 450, "refuse" 550, "busy" 421; a sender starting
with "refusedata" gets 554 to the message. Every command goes to --log; each
message is written as msg-N.eml to --out. The password is compared, never logged.
"""
import argparse
import asyncio
import os
import signal
import socket
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult

args = None
lock = threading.Lock()


def log(text):
    with lock, open(args.log, "a") as f:
        f.write(text + "\n")


class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        log("RCPT " + address)
        if address.startswith("defer"):
            return "450 4.2.1 try later"
        if address.startswith("refuse"):
            return "550 5.1.1 no such user"
        if address.startswith("busy"):
            return "421 4.3.2 going down"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        log("DATA")
        if envelope.mail_from.startswith("refusedata"):
            return "554 5.6.0 not wanted"
        Handler.count += 1
        path = os.path.join(args.out, "msg-%d.eml" % Handler.count)
        with open(path, "wb") as f:
            f.write(envelope.original_content)
        log("STORED " + " ".join(envelope.rcpt_tos))
        return "250 OK stored"


def authenticate(server, session, envelope, mechanism, auth_data):
    login = auth_data.login.decode("latin-1")
    good = login == args.user and auth_data.password.decode("latin-1") == args.password
    log("AUTH %s %s %s" % (mechanism, login, "OK" if good else "BAD"))
    return AuthResult(success=good)


class LoggingSMTP(SMTP):
    def connection_made(self, transport):
        log("CONNECT")
        super().connection_made(transport)

    async def smtp_HELO(self, hostname):
        log("HELO " + hostname)
        await super().smtp_HELO(hostname)

    async def smtp_EHLO(self, hostname):
        log("EHLO " + hostname)
        await super().smtp_EHLO(hostname)

    async def smtp_AUTH(self, arg):
        log("AUTHCMD")
        if args.mode == "auth503" and not self.session.extended_smtp:
            await self.push("503 5.5.1 EHLO first")
            return
        if args.mode == "authrefused" and self.session.extended_smtp:
            await self.push("535 5.7.8 Authentication credentials invalid")
            return
        await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        log("MAIL " + arg)
        await super().smtp_MAIL(arg)

    async def smtp_QUIT(self, arg):
        log("QUIT")
        await super().smtp_QUIT(arg)


class LoggingController(Controller):
    def factory(self):
        return LoggingSMTP(self.handler, authenticator=authenticate, auth_require_tls=False,
                           auth_exclude_mechanism=["PLAIN"])


def raw_server():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", args.port))
    srv.listen(8)
    held = []
    while True:
        conn, _ = srv.accept()
        log("CONNECT")
        if args.mode == "silent":
            held.append(conn)
            continue
        conn.sendall(b"220 closing soon\r\n")
        conn.recv(512)
        conn.close()


def main():
    global args
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, required=True)
    p.add_argument("--mode", default="ok")
    p.add_argument("--log", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    args = p.parse_args()
    if args.mode in ("silent", "close"):
        raw_server()
        return
    controller = LoggingController(Handler(), hostname="127.0.0.1", port=args.port)
    controller.start()
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
