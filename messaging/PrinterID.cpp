/*
 * Converts a printer's identity between its two text fields and the nested JSON object that
 * carries it; the structure ToJson builds is one that FromJson accepts.
 */
#include "messaging/PrinterID.h"

namespace Verrin {

PrinterID::PrinterID(const picojson::object& object) { FromJson(object); }

bool PrinterID::FromJson(const picojson::object& object) {
    const auto it = object.find("printerID");
    if (it == object.end() || !it->second.is<picojson::object>()) return false;
    const auto& id = it->second.get<picojson::object>();
    const auto serialIt = id.find("serial");
    if (serialIt == id.end() || !serialIt->second.is<std::string>()) return false;
    serial.Assign(serialIt->second.get<std::string>());
    const auto nameIt = id.find("name");
    // Without a string name the old one stays: reading only the serial "A1" into an object named
    // "B" leaves A1 with the name B.
    if (nameIt != id.end() && nameIt->second.is<std::string>()) {
        name.Assign(nameIt->second.get<std::string>());
    }
    return true;
}

picojson::object PrinterID::ToJson() const {
    picojson::object id;
    id["serial"] = picojson::value(serial.ToUtf8());
    id["name"] = picojson::value(name.ToUtf8());
    picojson::object result;
    result["printerID"] = picojson::value(std::move(id));
    return result;
}

}  // namespace Verrin
