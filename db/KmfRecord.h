#pragma once

#include <cstdint>
#include <string>

#include "db/Timestamp.h"

namespace VerrinDB {

// One row of "kmf_files": a media file of a series.
struct KmfRecord {
    std::int64_t id = 0;
    std::string series;
    std::string data_type;
    std::string name;
    std::string text_data;
    std::int64_t kmf_timestamp = 0;
    std::string publish;
    std::string serial;
    std::string manufacturer;
    std::string media_name;
    int base_media = 0;
    int info_flg = 0;
    int status = 0;
    db::Timestamp registered_at;
};

}  // namespace VerrinDB
