#pragma once

#include <picojson.h>

#include "support/String.h"

namespace Verrin {

// A printer's serial number and name; in JSON
// {"printerID": {"serial": s, "name": n}}.
struct PrinterID {
    zelko::String serial;
    zelko::String name;

    PrinterID() = default;
    // Reads `object` with FromJson and drops its result.
    explicit PrinterID(const picojson::object& object);

    bool IsEmpty() const { return serial.empty() && name.empty(); }

    // True when object["printerID"] is an object with a string "serial";
    // "name" is taken only when it is a string. Changes nothing on false.
    bool FromJson(const picojson::object& object);

    // Throws std::range_error when a text holds a value that is no character.
    picojson::object ToJson() const;
};

}  // namespace Verrin
