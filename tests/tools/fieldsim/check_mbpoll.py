"""The simulator's group addresses read and written by mbpoll, a Modbus master we did not write."""
import os
import re
import shutil
import subprocess
import sys

from fieldsim_run import SKIP, Failures, Simulator

exe, scenarios = sys.argv[1], sys.argv[2]
mbpoll = shutil.which("mbpoll")
if not mbpoll:
    print("mbpoll is not installed")
    sys.exit(SKIP)
f = Failures()


def poll(path, slave, table, start, count, *values):
    """One mbpoll request (table 0 coils, 1 discrete inputs, 3 input, 4 holding registers); its values."""
    args = [mbpoll, "-m", "rtu", "-b", "38400", "-P", "none", "-a", str(slave), "-t", str(table), "-0",
            "-r", str(start), "-o", "0.5", "-1", "-q"]
    if not values:  # a write takes its count from the values
        args += ["-c", str(count)]
    args += [path, *[str(v) for v in values]]
    r = subprocess.run(args, capture_output=True, text=True, timeout=20)
    found = {int(a): int(v) for a, v in re.findall(r"^\[(\d+)\]:\s+(-?\d+)", r.stdout, re.M)}
    return r.returncode, found, r.stdout + r.stderr


with Simulator(exe, os.path.join(scenarios, "small.json")) as sim:
    # The inputs module's configuration (holding registers from 0x1000) of the set at address 5.
    code, values, text = poll(sim.path, 5, 4, 0x1000, 9)
    f.check(code == 0, "holding registers read: " + text)
    f.check([values.get(0x1000 + i) for i in range(9)] == [0, 1, 20, 0, 1, 30, 0, 1, 40], "holding values: %s" % values)

    # The measure module at the same address: voltages as input registers.
    code, values, text = poll(sim.path, 5, 3, 0x500E, 6)
    f.check(code == 0 and [values.get(0x500E + i) for i in range(6)] == [2300, 2310, 2295, 3990, 3985, 4001],
            "input registers of the measure module: " + text)

    # The inputs as discrete inputs (input 2 moves; inputs 1 and 3 stay on).
    code, values, text = poll(sim.path, 5, 1, 0x1000, 3)
    f.check(code == 0 and values.get(0x1000) == 1 and values.get(0x1002) == 1, "discrete inputs: " + text)

    # Writes: a holding register of the inputs module and the contactor's coil, read back.
    code, _, text = poll(sim.path, 5, 4, 0x1001, 1, 7)
    f.check(code == 0, "holding register written: " + text)
    code, values, text = poll(sim.path, 5, 4, 0x1000, 3)
    f.check(values.get(0x1001) == 7, "written value read back: " + text)
    code, _, text = poll(sim.path, 5, 0, 0x4900, 1, 1)
    f.check(code == 0, "coil written: " + text)
    code, values, text = poll(sim.path, 5, 0, 0x4900, 1)
    f.check(values.get(0x4900) == 1, "coil read back: " + text)

    # The breaker at address 6, and what no module has.
    code, values, text = poll(sim.path, 6, 3, 0x5000, 3)
    f.check(code == 0 and [values.get(0x5000 + i) for i in range(3)] == [4000, 4100, 3950], "breaker currents: " + text)
    code, _, text = poll(sim.path, 5, 3, 0x6000, 2)
    f.check(code != 0 and "Illegal data address" in text, "an address no module has: " + text)
    code, _, text = poll(sim.path, 77, 4, 0x1000, 1)
    f.check(code != 0, "nobody answers at 77: " + text)
f.finish()
