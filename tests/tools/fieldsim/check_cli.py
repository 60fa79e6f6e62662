"""The program's command line: help, refused scenarios, the link, the log and the signals that end it."""
import json
import os
import signal
import subprocess
import sys

from fieldsim_run import Failures, Simulator, work_dir

exe, scenarios = sys.argv[1], sys.argv[2]
work = work_dir()
f = Failures()


def run(*args):
    return subprocess.run([exe, *args], capture_output=True, text=True, timeout=20)


r = run("--help")
f.check(r.returncode == 0, "--help exits with 0")
f.check("Usage: fieldsim SCENARIO.json [--link PATH] [--pace] [--lenient] [--log FILE]" in r.stdout, "--help shows the usage")
for option in ("--link PATH", "--pace", "--lenient", "--log FILE", "SIGINT or SIGTERM", "248", "38400"):
    f.check(option in r.stdout, "--help explains %s" % option)

r = run()
f.check(r.returncode == 2 and "no scenario given" in r.stderr, "no scenario: exit 2 with a reason")
r = run(os.path.join(scenarios, "small.json"), "--speed")
f.check(r.returncode == 2 and "unknown option --speed" in r.stderr, "unknown option: exit 2")
r = run(os.path.join(scenarios, "small.json"), "--link")
f.check(r.returncode == 2 and "--link needs a path" in r.stderr, "--link without a path: exit 2")

bad = os.path.join(work, "bad.json")
with open(bad, "w") as out:
    out.write('{\n  "interface": {"type": 21, "object_code": "0x2101", "address": 1}\n  "modules": []\n}\n')
r = run(bad)
f.check(r.returncode == 2, "syntax error: exit 2")
f.check((bad + ":3:") in r.stderr and "syntax error" in r.stderr, "syntax error names file, line and column: %r" % r.stderr)
f.check(r.stdout == "", "a refused scenario starts nothing")

unknown = os.path.join(work, "unknown.json")
with open(unknown, "w") as out:
    json.dump({"interface": {"type": 21, "object_code": "0x2101", "address": 1},
               "modules": [{"type": 22, "object_code": "0x2201", "id": 1}, {"type": 99, "object_code": 1, "id": 2}]}, out)
r = run(unknown)
f.check(r.returncode == 2 and (unknown + ": modules[1].type: unknown model type 99") in r.stderr,
        "unknown model type named with its place: %r" % r.stderr)
f.check(r.stdout == "", "nothing started for an unknown model type")

r = run(os.path.join(work, "missing.json"))
f.check(r.returncode == 2 and "cannot be opened" in r.stderr, "missing scenario file: exit 2")

# A run with every option, ended by SIGINT; another ended by SIGTERM.
link = os.path.join(work, "ttyJEK0")
log = os.path.join(work, "requests.log")
sim = Simulator(exe, os.path.join(scenarios, "small.json"), "--link", link, "--pace", "--lenient", "--log", log)
f.check(os.path.realpath(link) == sim.path, "the link points at the printed path")
sim.stop(signal.SIGINT)
f.check(not os.path.lexists(link), "the link is removed on exit")
f.check(os.path.exists(log), "the log file is written")
for scenario in ("large.json", "every-model-type.json"):
    sim = Simulator(exe, os.path.join(scenarios, scenario))
    f.check(os.path.exists(sim.path), "%s: the printed path exists" % scenario)
    sim.stop(signal.SIGTERM)
f.finish()
