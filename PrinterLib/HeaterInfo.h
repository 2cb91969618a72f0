#pragma once

namespace PrinterLib {

// One heater of the heater record.
struct HeaterInfo {
    enum State : int { Transit = 1, Ok = 2, Off = 3 };

    int settingTemp = 0;
    int currentTemp = 0;
    int state = 0;
};

}  // namespace PrinterLib
