#!/usr/bin/env python3
"""Holds N keep-alive connections to HOST:PORT, each sending one GET of PATH
about once a second (mostly idle), for SECONDS seconds. Loopback only."""
import asyncio
import random
import sys

HOST, PORT, PATH, COUNT, SECONDS = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), float(sys.argv[5])
AUTH = sys.argv[6] if len(sys.argv) > 6 else ""
assert HOST in ("127.0.0.1", "::1", "localhost")


async def one(deadline, ready):
    reader, writer = await asyncio.open_connection(HOST, PORT)
    request = f"GET {PATH} HTTP/1.1\r\nHost: bench\r\nAuthorization: {AUTH}\r\n\r\n".encode()
    first = True
    loop = asyncio.get_running_loop()
    while loop.time() < deadline:
        writer.write(request)
        await writer.drain()
        head = await reader.readuntil(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":")[1])
        await reader.readexactly(length)
        if first:
            ready.append(1)
            first = False
        await asyncio.sleep(0.5 + random.random())
    writer.close()


async def main():
    loop = asyncio.get_running_loop()
    deadline = loop.time() + SECONDS
    ready = []
    tasks = [asyncio.create_task(one(deadline, ready)) for _ in range(COUNT)]
    while len(ready) < COUNT and loop.time() < deadline:
        await asyncio.sleep(0.1)
    print(f"idle connections open: {len(ready)}", flush=True)
    results = await asyncio.gather(*tasks, return_exceptions=True)
    errors = [r for r in results if isinstance(r, Exception)]
    print(f"idle connection errors: {len(errors)}", flush=True)


asyncio.run(main())
