"""The Interface's clock registers at 248 and its alarm log, read and written with pymodbus, a Modbus
implementation we did not write (mbpoll refuses 248, outside 1..247)."""
import json
import logging
import os
import sys
import time

from fieldsim_run import SKIP, Failures, Simulator, work_dir

try:
    from pymodbus.client import ModbusSerialClient
except ImportError:
    print("pymodbus is not installed")
    sys.exit(SKIP)

logging.disable(logging.CRITICAL)
exe, scenarios = sys.argv[1], sys.argv[2]
f = Failures()

with open(os.path.join(scenarios, "small.json")) as source:
    scenario = json.load(source)
scenario["interface"]["clock"] = "2026-01-31T12:45:00"
path = os.path.join(work_dir(), "clock.json")
with open(path, "w") as out:
    json.dump(scenario, out)

with Simulator(exe, path) as sim:
    client = ModbusSerialClient(method="rtu", port=sim.path, baudrate=38400, bytesize=8, parity="N", stopbits=1,
                                timeout=1)
    f.check(client.connect(), "pymodbus opens the line")

    rr = client.read_holding_registers(0x0090, 3, slave=248)
    f.check(not rr.isError(), "clock registers read at 248: %s" % rr)
    if not rr.isError():
        regs = rr.registers
        # Year 26, January; the 31st, 12 h; 45 min and the few seconds since the start.
        f.check(regs[0] == 0x1A01 and regs[1] == 0x1F0C and regs[2] >> 8 == 0x2D and (regs[2] & 0xFF) < 10,
                "clock registers %s" % [hex(r) for r in regs])

    wr = client.write_registers(0x0090, [0x1E06, 0x0F0A, 0x141E], slave=248)  # 2030-06-15 10:20:30
    f.check(not wr.isError(), "clock registers written: %s" % wr)
    rr = client.read_holding_registers(0x0090, 3, slave=248)
    f.check(not rr.isError() and rr.registers[:2] == [0x1E06, 0x0F0A] and rr.registers[2] >> 8 == 0x14,
            "the clock runs from the written time: %s" % rr)

    rr = client.read_holding_registers(0x0090, 4, slave=248)
    f.check(rr.isError() and getattr(rr, "exception_code", None) == 2, "a fourth clock register: %s" % rr)

    # The alarm log at the Interface's Modbus address, after the pause a refused request asks for (the
    # field does not answer sooner; pymodbus keeps no such pause itself).
    time.sleep(0.7)
    rr = client.read_input_registers(0x2500, 10, slave=1)
    f.check(not rr.isError() and rr.registers == [0x1A01, 0x1F0C, 0x2D00, 0x0505, 3, 0x1A01, 0x1F0C, 0x2E10, 0x0605, 6],
            "alarm log: %s" % rr)
    client.close()
f.finish()
