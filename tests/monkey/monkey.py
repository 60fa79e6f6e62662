#!/usr/bin/env python3
"""Random input, as a user's hands give it: clicks, double clicks, drags, wheel turns and keys sent
through the display to the program's window for a given time, against the field simulator, which is
killed and started again on the same link at random moments (the cable pulled and put back).

It fails on a crash, a sanitizer report, a freeze (the screen unchanged across 10 s and 100 random
inputs, and what another window covered not drawn again), a window of the program left hidden under
its main window (a box behind its page), a window left black, or a request the simulator left
unanswered because the program sent it outside its session or before its pause was over, and prints
its seed first so that a failure replays:

    python3 tests/monkey/monkey.py --build build/debug --seconds 3600            # a new seed
    python3 tests/monkey/monkey.py --build build/debug --seconds 120 --seed 7    # a replay

A program ended by its own Exit button is started again; that is not a fault.
"""
import argparse
import hashlib
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

KEYS = (["Tab", "shift+Tab", "Return", "Escape", "Up", "Down", "Left", "Right", "space", "BackSpace",
         "Home", "End", "Page_Up", "Page_Down", "Delete"]
        + list("abcdefghijklmnopqrstuvwxyz") + list("0123456789") + ["period", "minus", "comma"])
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ThreadSanitizer",
                   "UndefinedBehaviorSanitizer")
# A freeze: the screen unchanged across this long and this many inputs (on a slow machine the inputs
# come slower, and a few dozen clicks can all miss every control).
FREEZE_SECONDS = 10
FREEZE_INPUTS = 100


def png(path, width, height, rows):
    """Writes 8-bit RGB rows as a PNG file."""
    raw = b"".join(b"\0" + row for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


class Screen:
    """The display's picture, read with xwd (ZPixmap, 32 bits a pixel)."""

    def __init__(self, env, window="root"):
        args = ["xwd", "-silent"] + (["-root"] if window == "root" else ["-id", str(window)])
        data = subprocess.run(args, env=env, capture_output=True, timeout=20).stdout
        if len(data) < 100:
            raise RuntimeError("xwd read nothing")
        fields = struct.unpack(">25I", data[:100])
        header, self.width, self.height = fields[0], fields[4], fields[5]
        bpp, line, colours = fields[11], fields[12], fields[19]
        # Xvfb's depth 24 comes as 24 or 32 bits a pixel (lines padded either way).
        self.stride = bpp // 8
        if bpp not in (24, 32) or line < self.stride * self.width:
            raise RuntimeError("xwd gave %d bits a pixel, %d bytes a line" % (bpp, line))
        start = header + colours * 12
        self.line = line
        self.pixels = data[start:start + line * self.height]
        self.digest = hashlib.sha1(self.pixels).hexdigest()

    def region(self, box):
        x0, y0, x1, y1 = box
        return b"".join(self.pixels[y * self.line + self.stride * x0:y * self.line + self.stride * x1]
                        for y in range(max(0, y0), min(self.height, y1)))

    def black_fraction(self, box):
        x0, y0, x1, y1 = box
        dark = total = 0
        for y in range(max(0, y0), min(self.height, y1), 4):
            row = self.pixels[y * self.line:(y + 1) * self.line]
            for x in range(max(0, x0), min(self.width, x1), 4):
                b, g, r = row[self.stride * x], row[self.stride * x + 1], row[self.stride * x + 2]
                total += 1
                dark += r < 12 and g < 12 and b < 12
        return dark / total if total else 0.0

    def save(self, path):
        rows = []
        for y in range(self.height):
            row = self.pixels[y * self.line:y * self.line + self.stride * self.width]
            rows.append(bytes(row[i + c] for i in range(0, len(row), self.stride) for c in (2, 1, 0)))
        png(path, self.width, self.height, rows)


class Session:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        self.work = tempfile.mkdtemp(prefix="monkey-")
        self.out = args.out or self.work
        os.makedirs(self.out, exist_ok=True)
        self.link = os.path.join(self.work, "interface")
        self.sim_runs = 0
        self.display = None
        self.xvfb = self.wm = self.sim = self.program = None
        self.inputs = self.pulls = self.starts = self.still_pages = 0
        self.program_log = os.path.join(self.out, "program.log")
        # Emptied: the last run's program, ended by SIGTERM after its checks, may have left a report.
        open(self.program_log, "w").close()

    # -- the display -----------------------------------------------------------------------------
    def start_display(self):
        if self.args.display:
            self.display = self.args.display
        else:
            for number in range(200 + os.getpid() % 300, 1000):
                if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
                    break
            self.display = ":%d" % number
            # -noreset: a server that resets as its last client goes (a probe) refuses the program for a moment.
            self.xvfb = subprocess.Popen(["Xvfb", self.display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 30
            while not os.path.exists("/tmp/.X11-unix/X%s" % self.display[1:]):
                if time.time() > deadline or self.xvfb.poll() is not None:
                    raise RuntimeError("Xvfb did not start")
                time.sleep(0.05)
        self.env = dict(os.environ, DISPLAY=self.display)
        # The socket comes before the server takes clients: wait until it answers.
        deadline = time.time() + 30
        while subprocess.run(["xdotool", "getdisplaygeometry"], env=self.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if time.time() > deadline:
                raise RuntimeError("the display %s does not answer" % self.display)
            time.sleep(0.1)
        if self.args.wm:
            self.wm = subprocess.Popen([self.args.wm], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1)

    # -- the simulator -----------------------------------------------------------------------------
    def start_simulator(self):
        if os.path.lexists(self.link):
            os.unlink(self.link)
        out = open(os.path.join(self.work, "fieldsim.out"), "w")
        self.sim_runs += 1  # a log of each run: a new one would empty the last
        self.sim = subprocess.Popen([self.args.fieldsim, self.args.scenario, "--link", self.link,
                                     "--log", os.path.join(self.work, "fieldsim-%d.log" % self.sim_runs)],
                                    stdout=out, stderr=subprocess.STDOUT)
        deadline = time.time() + 20
        while not os.path.lexists(self.link):
            if time.time() > deadline or self.sim.poll() is not None:
                raise RuntimeError("the field simulator did not start")
            time.sleep(0.05)

    def pull_cable(self):
        """The simulator killed (its terminal goes), then started again on the same link a little later."""
        self.sim.send_signal(signal.SIGKILL)
        self.sim.wait()
        if os.path.lexists(self.link):
            os.unlink(self.link)
        self.pulls += 1
        return time.time() + self.rng.uniform(1, 8)

    # -- the program ---------------------------------------------------------------------------------
    def start_program(self):
        for folder in ("config", "data"):
            os.makedirs(os.path.join(self.work, folder), exist_ok=True)
        subprocess.run([self.args.portcheck, "--bundle", os.path.join(self.args.build, "app", "jekcfgR.res"),
                        "demo-settings", os.path.join(self.work, "config"), self.link], check=True,
                       stdout=subprocess.DEVNULL)
        env = dict(self.env, XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                   XDG_DATA_HOME=os.path.join(self.work, "data"),
                   ASAN_OPTIONS="detect_leaks=1:abort_on_error=1",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        self.log = open(self.program_log, "a")
        self.log.write("=== start %d\n" % (self.starts + 1))
        self.log.flush()
        self.program = subprocess.Popen([os.path.join(self.args.build, "app", "jekcfg"), "-nosplash"],
                                        env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.starts += 1
        deadline = time.time() + 120
        self.window = None
        while time.time() < deadline:
            self.window = self.main_window()
            if self.window:
                break
            if self.program.poll() is not None:
                self.fail("the program ended while starting (exit %s)" % self.program.returncode)
            time.sleep(0.2)
        if not self.window:
            self.fail("no window within 120 s of the start")
        time.sleep(1)

    def main_window(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                               env=self.env, capture_output=True, text=True, timeout=10).stdout.split()
        best, area = None, 0
        for wid in found:
            g = self.geometry(wid)
            if g and g[2] * g[3] > area:
                best, area = (wid,) + g, g[2] * g[3]
        return best

    def geometry(self, wid):
        r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=self.env, capture_output=True,
                           text=True, timeout=10)
        v = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
        try:
            return int(v["X"]), int(v["Y"]), int(v["WIDTH"]), int(v["HEIGHT"])
        except (KeyError, ValueError):
            return None

    def screen(self):
        """The screen; read again when xwd failed (a window that went while it walked the windows, as
        when the program ends under it). None when it keeps failing."""
        for attempt in range(3):
            try:
                return Screen(self.env)
            except (RuntimeError, subprocess.TimeoutExpired):
                time.sleep(1)
        return None

    def repaints(self):
        """Whether the program draws again what another window covered: a window of ours is shown over
        the middle of its main window and closed; a loop that no longer runs leaves its pixels there."""
        _, x, y, w, h = self.window
        box = (x + w // 4, y + h // 4, x + w // 4 + w // 2, y + h // 4 + h // 2)
        cover = subprocess.Popen(["xlogo", "-geometry", "%dx%d+%d+%d" % (w // 2, h // 2, box[0], box[1])],
                                 env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        shot = self.screen()
        cover.terminate()
        cover.wait()
        if not shot:
            return True  # nothing to tell by
        covered = shot.region(box)
        for _ in range(20):
            time.sleep(0.5)
            shot = self.screen()
            if shot and shot.region(box) != covered:
                return True
        return False

    def stacking(self):
        """The top-level windows bottom to top: the window manager's list, else the root's children."""
        if self.wm:
            r = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=self.env, capture_output=True,
                               text=True, timeout=10).stdout
            return [str(int(w.strip(), 16)) for w in r.split("#", 1)[-1].split(",") if w.strip().startswith("0x")]
        r = subprocess.run(["xwininfo", "-root", "-children"], env=self.env, capture_output=True, text=True,
                           timeout=10).stdout
        return [str(int(line.split()[0], 16)) for line in r.splitlines() if line.strip().startswith("0x")][::-1]

    def hidden_window(self):
        """A window of the program shown but lying under its main window (a box the page hides)."""
        mine = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.program.pid)],
                              env=self.env, capture_output=True, text=True, timeout=10).stdout.split()
        main = self.window[0]
        order = self.stacking()
        if main not in order:
            return None
        _, mx, my, mw, mh = self.window
        for wid in mine:
            if wid == main or wid not in order or order.index(wid) > order.index(main):
                continue
            g = self.geometry(wid)
            if g and g[2] > 1 and g[3] > 1 and g[0] >= mx and g[1] >= my and g[0] + g[2] <= mx + mw and g[1] + g[3] <= my + mh:
                return wid
        return None

    def sanitizer_report(self):
        with open(self.program_log, errors="replace") as f:
            text = f.read()
        for mark in SANITIZER_MARKS:
            at = text.find(mark)
            if at >= 0:
                return text[max(0, at - 200):at + 3000]
        return None

    # -- the input --------------------------------------------------------------------------------------
    def random_input(self):
        _, x, y, w, h = self.window
        px, py = x + self.rng.randrange(w), y + self.rng.randrange(h)
        roll = self.rng.random()
        if roll < 0.35:
            cmd = ["mousemove", str(px), str(py), "click", "1"]
        elif roll < 0.40:
            cmd = ["mousemove", str(px), str(py), "click", "--repeat", "2", "--delay", "60", "1"]
        elif roll < 0.45:
            qx, qy = x + self.rng.randrange(w), y + self.rng.randrange(h)
            cmd = ["mousemove", str(px), str(py), "mousedown", "1", "mousemove", str((px + qx) // 2), str((py + qy) // 2),
                   "mousemove", str(qx), str(qy), "mouseup", "1"]
        elif roll < 0.55:
            cmd = ["mousemove", str(px), str(py), "click", "--repeat", str(self.rng.randint(1, 4)),
                   "--delay", "30", self.rng.choice(["4", "5"])]
        else:
            cmd = ["key", "--delay", "20", self.rng.choice(KEYS)]
        subprocess.run(["xdotool"] + cmd, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=20)
        self.inputs += 1

    def broken_field_rules(self):
        """The requests the simulator left unanswered because they came outside their session or too soon."""
        found = []
        for run in range(1, self.sim_runs + 1):
            try:
                with open(os.path.join(self.work, "fieldsim-%d.log" % run), errors="replace") as f:
                    found += [l.rstrip() for l in f if "OUTSIDE SESSION" in l or "TOO SOON" in l]
            except OSError:
                pass
        return found

    # -- the run ------------------------------------------------------------------------------------------
    def fail(self, why, screen=None):
        # A sanitizer writes its whole report before the program ends: wait for the end of it.
        deadline = time.time() + 60
        while self.program and self.program.poll() is None and self.sanitizer_report() and time.time() < deadline:
            time.sleep(1)
        print("FAIL after %d inputs, %d cable pulls, %d program starts: %s" % (self.inputs, self.pulls, self.starts, why))
        if screen:
            picture = os.path.join(self.out, "monkey-fail.png")
            screen.save(picture)
            print("screen: " + picture)
        if self.program and self.program.poll() is None:
            # What a person would need to tell a hidden box from a frozen page: the program's windows.
            for wid in subprocess.run(["xdotool", "search", "--pid", str(self.program.pid)], env=self.env,
                                      capture_output=True, text=True, timeout=10).stdout.split():
                info = subprocess.run(["xwininfo", "-id", wid], env=self.env, capture_output=True, text=True,
                                      timeout=10).stdout
                state = [l.strip() for l in info.splitlines() if "Map State" in l or "-geometry" in l]
                print("window %s: %s" % (wid, ", ".join(state)))
        report = self.sanitizer_report()
        if report:
            print(report)
        print("replay: --seed %d" % self.args.seed)
        self.stop()
        sys.exit(1)

    def stop(self):
        for p in (self.program, self.sim, self.wm, self.xvfb):
            if p and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()

    def run(self):
        print("monkey: seed %d, %d s, scenario %s" % (self.args.seed, self.args.seconds, os.path.basename(self.args.scenario)),
              flush=True)
        self.start_display()
        self.start_simulator()
        self.start_program()
        end = time.time() + self.args.seconds
        next_pull = time.time() + self.rng.uniform(15, 60)
        back_at = None
        last_digest, same_since, same_inputs, checked = None, time.time(), 0, 0.0
        started, told = time.time(), time.time()
        while time.time() < end:
            if time.time() - told >= 300:
                told = time.time()
                print("%d s: %d inputs, %d cable pulls, %d program starts" % (told - started, self.inputs, self.pulls,
                                                                          self.starts), flush=True)
            if self.program.poll() is not None:
                report = self.sanitizer_report()
                if report or self.program.returncode != 0:
                    self.fail("the program ended with %s" % self.program.returncode)
                self.start_program()  # its own Exit button
                last_digest, same_since, same_inputs = None, time.time(), self.inputs
                continue
            now = time.time()
            if back_at is None and now >= next_pull:
                back_at = self.pull_cable()
            elif back_at is not None and now >= back_at:
                self.start_simulator()
                back_at, next_pull = None, now + self.rng.uniform(15, 60)
            try:
                self.random_input()
            except subprocess.TimeoutExpired:
                self.fail("the display stopped answering")
            time.sleep(self.rng.uniform(0.03, 0.15))
            if now - checked < 2:
                continue
            checked = now
            window = self.main_window()
            if not window:
                continue
            self.window = window
            screen = self.screen()
            if not screen:
                # A program that ended (a crash) is told at the top of the loop, with its report.
                if self.program.poll() is not None:
                    continue
                self.fail("the screen could not be read")
            _, x, y, w, h = window
            if screen.black_fraction((x, y, x + w, y + h)) > 0.97:
                time.sleep(2)
                screen = self.screen() or screen
                if screen.black_fraction((x, y, x + w, y + h)) > 0.97:
                    self.fail("the window is black", screen)
            if self.hidden_window():
                time.sleep(3)
                if self.hidden_window():
                    self.fail("a window of the program lies hidden under its main window", screen)
            if screen.digest != last_digest:
                last_digest, same_since, same_inputs = screen.digest, now, self.inputs
            elif now - same_since > FREEZE_SECONDS and self.inputs - same_inputs >= FREEZE_INPUTS:
                # Unchanged: a page with few controls, or a loop that stopped. Only the second draws
                # nothing where another window was.
                if not self.repaints():
                    self.fail("the screen did not change across %d s and %d inputs, and the program does not "
                              "draw again what another window covered" % (int(now - same_since), self.inputs - same_inputs),
                              screen)
                self.still_pages += 1
                last_digest, same_since, same_inputs = None, time.time(), self.inputs
        report = self.sanitizer_report()
        if report:
            self.fail("a sanitizer report")
        broken = self.broken_field_rules()
        if broken:
            self.fail("%d requests outside their session or too soon for the field, the first: %s" % (len(broken), broken[0]))
        print("PASS: seed %d, %d inputs, %d cable pulls, %d program starts in %d s (%d times a page stayed the same "
              "across %d inputs and still drew)" % (self.args.seed, self.inputs, self.pulls, self.starts, self.args.seconds,
                                                   self.still_pages, FREEZE_INPUTS))
        self.stop()
        shutil.rmtree(self.work, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(os.path.dirname(here))
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(root, "build", "debug"), help="the build tree")
    p.add_argument("--scenario", default=os.path.join(root, "tools", "fieldsim", "scenarios", "small.json"))
    p.add_argument("--seconds", type=int, default=120)
    p.add_argument("--seed", type=int, default=None)
    p.add_argument("--display", help="an existing display (else a private Xvfb)")
    p.add_argument("--wm", help="a window manager to run on the private display (openbox)")
    p.add_argument("--out", help="where the program's log and a failure's picture go")
    args = p.parse_args()
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    if not os.path.isabs(args.scenario) and not os.path.exists(args.scenario):
        args.scenario = os.path.join(root, "tools", "fieldsim", "scenarios", args.scenario)
    args.build = os.path.abspath(args.build)
    args.fieldsim = os.path.join(args.build, "tools", "fieldsim", "fieldsim")
    args.portcheck = os.path.join(args.build, "tools", "portcheck", "portcheck")
    session = Session(args)
    try:
        session.run()
    except Exception:
        session.stop()
        raise


if __name__ == "__main__":
    main()
