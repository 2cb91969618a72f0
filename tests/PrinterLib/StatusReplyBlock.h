#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PrinterLib/StatusReply.h"

namespace statustest {

using Bytes = std::vector<uint8_t>;

// One status record: id and data (the length byte is added).
struct Rec {
    uint8_t id;
    Bytes data;
};

inline Bytes Body(const std::vector<Rec>& records) {
    Bytes body;
    for (const Rec& r : records) {
        body.push_back(r.id);
        body.push_back(static_cast<uint8_t>(r.data.size()));
        body.insert(body.end(), r.data.begin(), r.data.end());
    }
    return body;
}

// A raw status block as the printer sends it.
inline Bytes Block(const Bytes& body, bool header = true) {
    Bytes block;
    if (header) {
        const std::string h = "@BDC ST2\r\n";
        block.assign(h.begin(), h.end());
    }
    block.push_back(static_cast<uint8_t>(body.size() & 0xff));
    block.push_back(static_cast<uint8_t>(body.size() >> 8));
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Record 19h data without a job.
inline Bytes PlaceholderJobName() { return Cat({0, 0, 0, 0, 0}, Text("unknown")); }
// Record 19h data naming a job.
inline Bytes JobName(const std::string& name) { return Cat(Cat({0, 0, 0, 0, 0}, Text(name)), {0}); }

// Record 0Fh data of entry size 4: colorName i+1, color 0x10+i, the
// remain value, capacity 70 for each ink.
inline Bytes InkRecord(const std::vector<int>& remains) {
    Bytes data = {4};
    for (size_t i = 0; i < remains.size(); ++i) {
        data.insert(data.end(), {static_cast<uint8_t>(i + 1), static_cast<uint8_t>(0x10 + i),
                                 static_cast<uint8_t>(remains[i]), 70});
    }
    return data;
}

// Sets a block of these records into reply; true when it was taken.
inline bool Fill(PrinterLib::StatusReply& reply, const std::vector<Rec>& records,
                 int readResult = 0) {
    const Bytes block = Block(Body(records));
    return reply.SetReply(block.data(), static_cast<int>(block.size()), readResult);
}

}  // namespace statustest
