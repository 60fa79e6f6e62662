"""The simulator's vendor side, driven by frames built here byte by byte from the published request
tables, inside the sessions they need, keeping the pauses a client must keep; the simulator's log must then
show no request outside its session and no pause too short, except the one made on purpose at the end."""
import os
import select
import sys
import termios
import time
import tty

from fieldsim_run import Failures, Simulator, work_dir

exe, scenarios = sys.argv[1], sys.argv[2]
f = Failures()


def crc16(data):
    crc = 0xFFFF
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame(slave, pdu):
    body = bytes([slave]) + bytes(pdu)
    c = crc16(body)
    return body + bytes([c & 0xFF, c >> 8])


def word(v):
    return [v >> 8 & 0xFF, v & 0xFF]


def id64(v):
    return [v >> s & 0xFF for s in range(56, -8, -8)]


class Line:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(self.fd)
        self.last_send = 0.0
        self.delay = 0.0

    def ask(self, slave, pdu, expect=None, broadcast=False, silent=False):
        """Sends one request, keeping the pause its predecessor left; returns the answer PDU or None."""
        wait = self.last_send + self.delay - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        termios.tcflush(self.fd, termios.TCIOFLUSH)
        os.write(self.fd, frame(slave, pdu))
        # Once the bytes are handed over: a hold-up before the write must not eat into the next pause.
        self.last_send = time.monotonic()
        answer = b""
        # Generous: on a loaded machine the simulator's thread may run late; a request nobody
        # answers costs the whole wait, and only one such request is made.
        deadline = time.monotonic() + (0.6 if silent else 5.0)
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                break
            answer += os.read(self.fd, 300)
            if len(answer) >= 5 and crc16(answer) == 0 and (expect is None or len(answer) - 3 >= expect):
                # A part of a longer answer can end in a valid CRC by chance: done only when the line
                # stays quiet a moment.
                more, _, _ = select.select([self.fd], [], [], 0.03)
                if not more:
                    break
        ok = len(answer) >= 5 and crc16(answer) == 0 and answer[0] == slave and not answer[1] & 0x80
        # The pauses a client keeps, with a margin, so that a late wake-up of either side does not
        # turn into a pause too short in the log.
        self.delay = 0.7 if not ok else 0.25 if broadcast else 0.0
        return list(answer[1:-2]) if len(answer) >= 5 and crc16(answer) == 0 else None


def forwarded(group, code, inner):
    return [0x42] + word(len(inner) + 5) + [0x00, group] + word(code) + [0x00] + list(inner)


INPUTS, CONTACTOR, MEASURE = 0x1000000000000101, 0x1000000000000102, 0x1000000000000103

log = os.path.join(work_dir(), "vendor.log")
with Simulator(exe, os.path.join(scenarios, "small.json"), "--log", log) as sim:
    line = Line(sim.path)

    # Interface sessions, then the configuration table, page by page.
    f.check(line.ask(248, [0x64, 0x00]) == [0x64, 0x00], "service session entered")
    f.check(line.ask(248, [0x68, 0x00]) == [0x68, 0x00], "diagnostic session entered")
    table, page = [], 1
    while True:
        a = line.ask(248, [0x68, 0x29, 0x00, page])
        if not (a and a[:4] == [0x68, 0x29, 0x01, page] and len(a) == 6 + 2 * a[5]):
            f.check(False, "configuration page %d: %s" % (page, a))
            break
        table += a[6:]
        if a[4] <= page:
            break
        page += 1
    records, at = [], 0
    while at < len(table):
        n = table[at + 3]
        code = int.from_bytes(bytes(table[at + 4:at + 4 + 2 * n]), "big")
        m = table[at + 4 + 2 * n]
        text = table[at + 5 + 2 * n:at + 5 + 2 * n + 2 * m]
        k = table[at + 5 + 2 * n + 2 * m]
        ident = int.from_bytes(bytes(table[at + 6 + 2 * n + 2 * m:at + 6 + 2 * n + 2 * m + 2 * k]), "big")
        shown = bytes(text[-2:]).decode() + "-" + bytes(c for c in text[:-2] if c).decode()
        records.append((table[at + 2], code, shown, ident))
        at += 6 + 2 * n + 2 * m + 2 * k
    f.check(records[0][:2] == (1, 0x2101), "the Interface's record comes first: %s" % (records[:1],))
    f.check(records[1] == (5, 0x2201, "IN-3I", INPUTS), "the inputs module's record: %s" % (records[1:2],))
    f.check(len(records) == 6 and records[4][1] == 0x6010 and records[5][:2] == (6, 0x4801), "six records: %s" % records)

    f.check(line.ask(248, [0x68, 0x03]) == [0x68, 0x03, 0x01, 0x21, 0x01], "object code")
    v = line.ask(248, [0x68, 0x05])
    f.check(v is not None and v[:3] == [0x68, 0x05, 6] and v[3] == 0x11 and v[9:11] == [0x02, 0x04],
            "versions: kind 0x11, application 1.2.4: %s" % v)
    link_page = line.ask(248, [0x68, 0x30, 0x00, 0x01])
    f.check(link_page == [0x68, 0x30, 0x01, 0x01, 0x01, 0x08] + id64(INPUTS) + id64(CONTACTOR), "link table: %s" % link_page)

    # The Interface stores no group names: the display does (below).
    f.check(line.ask(248, [0x67, 0x00]) == [0x67, 0x00], "configuration session entered")
    f.check(line.ask(248, [0x67, 0x08, 0x00, 0x05]) == [0x67 | 0x80, 0x01], "no group names in the Interface")

    # The private session with its code, then a new Interface address.
    f.check(line.ask(248, [0x69, 0x00] + list(b"KQ71")) == [0x69, 0x00], "private session entered")
    f.check(line.ask(248, [0x69, 0x10, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 9]) == [0x69, 0x10, 0x00, 0x00, 0x00, 0x01],
            "Interface address set to 9")
    f.check(line.ask(248, [0x64, 0x01]) == [0x64, 0x01], "service session left")
    alarms = line.ask(9, [0x04, 0x25, 0x00, 0x00, 0x02])
    f.check(alarms == [0x04, 0x04, 0x1A, 0x01, 0x1F, 0x0C], "alarm log at the new address: %s" % alarms)
    f.check(line.ask(1, [0x04, 0x25, 0x00, 0x00, 0x02], silent=True) is None, "nothing answers at the old address")

    # The modules' sessions by broadcast: the Interface alone acknowledges, with 4 bytes.
    for session in (0x64, 0x68, 0x6B, 0x67):
        a = line.ask(248, forwarded(0, 0, [session, 0x00]), broadcast=True)
        f.check(a is not None and a[:3] == [0x42, 0x00, 0x01] and len(a) == 4, "broadcast session 0x%02X: %s" % (session, a))
    v = line.ask(248, forwarded(5, 0x2201, [0x68, 0x05]))
    f.check(v is not None and len(v) == 8 + 3 + 12 and v[:8] == [0x42] + word(len(v) - 3) + [0x00, 5, 0x22, 0x01, 0x00]
            and v[8:11] == [0x68, 0x05, 6] and v[11] == 0x11, "module versions through forwarding: %s" % v)
    a = line.ask(9, forwarded(5, 0x3201, [0x68, 0x15, 0x01]))
    f.check(a == forwarded(5, 0x3201, [0x68, 0x15, 0x01]), "LED on through the Interface's address: %s" % a)
    a = line.ask(248, forwarded(5, 0x2201, [0x6B, 0x22, 0x04] + id64(INPUTS)))
    f.check(a == forwarded(5, 0x2201, [0x6B, 0x22, 0x01, 0x01, 0x01]), "dip-switch state, configured: %s" % a)

    # Group names in the display's configuration session, UTF-16 big-endian with a terminating zero.
    name = line.ask(248, forwarded(6, 0x4801, [0x67, 0x08, 0x00, 0x05]))
    inner = name[8:] if name is not None else []
    f.check(inner[:5] == [0x67, 0x08, 12, 0x00, 0x05] and bytes(inner[5:-2]).decode("utf-16-be") == "Main board" and
            inner[-2:] == [0, 0], "group name 5 from the display: %s" % name)
    chars = list("Zähler".encode("utf-16-be"))
    written = [0x67, 0x07, len(chars) // 2 + 2, 0x00, 0x07] + chars + [0, 0]
    a = line.ask(248, forwarded(6, 0x4801, written))
    f.check(a is not None and a[8:] == [0x67, 0x07], "name written: %s" % a)
    name = line.ask(248, forwarded(6, 0x4801, [0x67, 0x08, 0x00, 0x07]))
    f.check(name is not None and bytes(name[13:-2]).decode("utf-16-be") == "Zähler", "name read back: %s" % name)

    # Link programming: start, link, read the table back, unlink.
    f.check(line.ask(248, forwarded(0, 0, [0x67, 0x30]), broadcast=True) is not None, "programming started")
    link = [0x67, 0x34, 0x10, 5] + word(0x2201) + id64(INPUTS) + [5] + word(0x3501) + id64(MEASURE)
    f.check(line.ask(248, forwarded(0, 0, link), broadcast=True) is not None, "link sent")
    f.check(line.ask(248, [0x64, 0x00]) == [0x64, 0x00] and line.ask(248, [0x68, 0x00]) == [0x68, 0x00], "sessions again")
    a = line.ask(248, [0x68, 0x30, 0x00, 0x01])
    f.check(a is not None and a[5] == 16 and a[6 + 16:] == id64(INPUTS) + id64(MEASURE), "the new link is listed: %s" % a)
    f.check(line.ask(248, forwarded(0, 0, link[:2] + [0x11] + link[3:]), broadcast=True) is not None, "unlink sent")
    a = line.ask(248, [0x68, 0x30, 0x00, 0x01])
    f.check(a is not None and a[5] == 8, "the link is gone again: %s" % a)

    # A link test: the trigger in its factory session with the access code, prepared, then tested.
    f.check(line.ask(248, forwarded(5, 0x2201, [0x66, 0x00] + list(b"ZW38"))) == forwarded(5, 0x2201, [0x66, 0x00]),
            "factory session entered")
    prepare = [0x66, 0x12, 0x13, 0x00, 0x02, 0x00, 0x00]
    f.check(line.ask(248, forwarded(5, 0x2201, prepare)) == forwarded(5, 0x2201, prepare), "trigger prepared")
    test = [0x66, 0x12, 0x12, 0x00, 0x02, 0x10, 0x01]
    f.check(line.ask(248, forwarded(5, 0x2201, test)) == forwarded(5, 0x2201, test), "link tested")

    # A module address by identification code, then the module answers at its new group address.
    f.check(line.ask(248, forwarded(0, 0, [0x67, 0x24, 0x05, 0x00, 10] + id64(MEASURE)), broadcast=True) is not None,
            "address 10 assigned")
    a = line.ask(10, [0x04, 0x50, 0x0E, 0x00, 0x01])
    f.check(a is not None and a[:2] == [0x04, 0x02], "the measure module answers at 10: %s" % a)
    f.check(line.ask(248, forwarded(0, 0, [0x64, 0x01]), broadcast=True) is not None, "modules' sessions left")
    f.check(line.ask(248, [0x64, 0x01]) == [0x64, 0x01], "Interface's session left")

    # On purpose: a request right after a broadcast, which the log must report and nobody answers.
    line.ask(248, forwarded(0, 0, [0x64, 0x00]), broadcast=True)
    line.delay = 0
    f.check(line.ask(248, [0x03, 0x00, 0x90, 0x00, 0x03], silent=True) is None, "no answer to a request too soon")
    line.ask(248, forwarded(0, 0, [0x64, 0x01]), broadcast=True)
    os.close(line.fd)

with open(log) as lines:
    text = lines.read().splitlines()
outside = [l for l in text if "OUTSIDE SESSION" in l]
gaps = [l for l in text if l.startswith("GAP ")]
f.check(not outside, "no request outside its session: %s" % outside)
f.check(len(gaps) == 1 and "after a broadcast" in gaps[0], "only the pause made too short on purpose: %s" % gaps)
f.check(len([l for l in text if "TOO SOON" in l and "busy" in l]) == 1, "the request too soon is marked in the log")
f.check(len(text) >= 40, "every request is logged (%d lines)" % len(text))
f.finish()
