#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/'), for printer
// command and reply bytes in JSON values and log lines.

// Encodes the bytes of data from offset on: all of them when length is null,
// otherwise at most *length; when *length asks for as many bytes as remain or
// more, *length is set to the number encoded. With pad, "=" fills the text
// to a multiple of four characters. An offset beyond the data encodes nothing
// (the empty text, and *length becomes 0).
std::string Base64Encode(const std::vector<std::uint8_t>& data, unsigned offset, unsigned* length,
                         bool pad);

// Decodes text, with or without its one or two trailing "=". A "=" further in
// decodes as zero bits. Throws boost::archive::iterators::dataflow_exception
// ("attempt to decode a value not in base64 char set") for a character
// outside the alphabet and for a text whose length, padding removed, is one
// more than a multiple of four.
std::vector<std::uint8_t> Base64Decode(const std::string& text);
