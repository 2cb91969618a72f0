"""A printer model used only by the simulator's own checks: counts the
commands it answers and takes one command of its own."""

answered = {"count": 0}


def install(sim):
    def handler(command):
        if command.startswith(b"zz"):
            answered["count"] += 1
            return b"zz:" + bytes([answered["count"]])
        return None
    sim.add_handler("d4", handler)


def command(sim, request):
    if request.get("cmd") == "example_count":
        return {"ok": True, "count": answered["count"]}
    return None
