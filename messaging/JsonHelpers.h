#pragma once

#include <picojson.h>

#include <cstddef>
#include <string>

// Text and JSON helpers shared by the message format, the request log, the
// printer-status comparison and the model-name handling. None of them throws
// for bad input.

// JSON texts nested deeper than this (arrays and objects together) are
// refused.
inline constexpr std::size_t kMaxJsonDepth = 100;

// Parses the first complete JSON value of text into out; the rest of text is
// ignored. False (out unspecified) for a syntax error, a number out of range
// (1e999) or nesting deeper than kMaxJsonDepth; never throws for bad input.
bool ParseJson(const std::string& text, picojson::value& out);

// `text` with the value of every member whose key is "password" in any
// letter case (at any depth) replaced by "******", written as compact JSON.
// Text that does not parse as JSON (including numbers out of range and
// nesting deeper than the parser allows) comes back unchanged.
std::string MaskPasswords(const std::string& text);
// The same on a parsed value, in place.
void MaskPasswords(picojson::value& value);

// Deep comparison; numbers are equal when they round to the same tenth.
bool JsonValueEquals(const picojson::value& a, const picojson::value& b);

// Null, or an empty string, array or object.
bool JsonValueIsEmpty(const picojson::value& value);

// `text` when it is at most `limit` bytes; otherwise the whole UTF-8
// characters (up to a zero byte) that fit in `limit` less the suffix's
// length, followed by `suffix`. A suffix longer than the limit leaves only
// the suffix.
std::string TruncateUtf8(const std::string& text, unsigned limit, const std::string& suffix);

// The model whose catalogue `model` shares, or `model` when it has none.
std::string GetReferenceModelName(const std::string& model);

// `model` without a leading MakerPrefix().
std::string StripMakerPrefix(const std::string& model);

// True for the models of the fixed list (names without the maker prefix).
bool IsListedModel(const std::string& model);
