#!/usr/bin/python3
"""Loopback SMTP server for the mail client tests.

Modes: ok (HELO answers AUTH with 500, as aiosmtpd does), auth503 (503 instead),
authrefused (535 to AUTH after EHLO),
silent (accepts and never answers), close (greets, reads one line, closes),
split (a whole dialogue without AUTH whose replies are multi-line and written a few
bytes at a time; a command that arrives before its reply was complete is logged as
EARLY), backlog (listens, never accepts, and fills its own queue so that further
connections never come about; logs READY then).
Recipients starting with "defer" get 450, "refuse" 550, "busy" 421; a sender starting
with "refusedata" gets 554 to the message. Every command goes to --log; each
message is written as msg-N.eml to --out. The password is compared, never logged.
"""
import argparse
import asyncio
import os
import signal
import select
import socket
import threading
import time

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


def send_split(conn, lines):
    data = "".join(line + "\r\n" for line in lines).encode("latin-1")
    for i in range(0, len(data), 3):
        if select.select([conn], [], [], 0)[0]:
            log("EARLY")
        conn.sendall(data[i:i + 3])
        time.sleep(0.004)


def split_dialogue(conn):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    reader = conn.makefile("rb")
    send_split(conn, ["220-velmora test server", "220-second line", "220 ready"])
    rcpts = []
    while True:
        line = reader.readline()
        if not line:
            return
        cmd = line.decode("latin-1").rstrip("\r\n")
        verb = cmd.split(" ", 1)[0].upper()
        log(cmd if verb != "DATA" else "DATA")
        if verb in ("HELO", "EHLO"):
            send_split(conn, ["250-127.0.0.1", "250-SIZE 100000", "250 HELP"])
        elif verb == "MAIL":
            send_split(conn, ["250-sender", "250 OK"])
        elif verb == "RCPT":
            rcpts.append(cmd[cmd.find("<") + 1:cmd.rfind(">")])
            send_split(conn, ["250 OK"])
        elif verb == "DATA":
            send_split(conn, ["354 End data with <CR><LF>.<CR><LF>"])
            body = []
            while True:
                data = reader.readline()
                if not data or data == b".\r\n":
                    break
                body.append(data[1:] if data.startswith(b".") else data)
            Handler.count += 1
            with open(os.path.join(args.out, "msg-%d.eml" % Handler.count), "wb") as f:
                f.write(b"".join(body))
            log("STORED " + " ".join(rcpts))
            send_split(conn, ["250-queued", "250 OK stored"])
        elif verb == "QUIT":
            send_split(conn, ["221 Bye"])
            return
        else:
            send_split(conn, ["500 what"])


def raw_server():
    srv = socket.socket()
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", args.port))
    if args.mode == "backlog":
        srv.listen(0)
        first = socket.create_connection(("127.0.0.1", args.port))
        second = socket.socket()
        second.setblocking(False)
        second.connect_ex(("127.0.0.1", args.port))
        time.sleep(0.2)
        log("READY")
        while True:
            time.sleep(60)
    srv.listen(8)
    held = []
    while True:
        conn, _ = srv.accept()
        log("CONNECT")
        if args.mode == "silent":
            held.append(conn)
            continue
        if args.mode == "split":
            split_dialogue(conn)
            conn.close()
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
    if args.mode in ("silent", "close", "split", "backlog"):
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
