#!/usr/bin/python3
"""A Modbus RTU slave of an outside implementation, for checking the client against it.

usage: pymodbus_slave.py PORT
Serves slave 1 on the serial device PORT with fixed tables (addresses from 0) and prints "ready"
once it listens. Runs until terminated.
"""
import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

COILS = [1, 0, 1, 1, 0, 0, 1, 1, 1, 0] + [0] * 90
DISCRETE = [0, 1, 1, 0, 1] + [0] * 95
HOLDING = [0x0D0A, 0x1113, 0x00FF, 0x1234] + [0] * 96
INPUT = [0xFFFF, 0x0000, 0x8001] + [0] * 97


async def main(port):
    store = ModbusSlaveContext(
        co=ModbusSequentialDataBlock(0, COILS),
        di=ModbusSequentialDataBlock(0, DISCRETE),
        hr=ModbusSequentialDataBlock(0, HOLDING),
        ir=ModbusSequentialDataBlock(0, INPUT),
        zero_mode=True,
    )
    context = ModbusServerContext(slaves={1: store}, single=False)
    server = await StartAsyncSerialServer(
        context=context, framer=ModbusRtuFramer, port=port, baudrate=38400, defer_start=True)
    await server.start()
    print("ready", flush=True)
    await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1]))
