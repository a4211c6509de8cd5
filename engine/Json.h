// The engine's one way into RapidJSON. Every read checks the value's type before it is used, so
// a reply of the wrong shape is a failed reply, never an abort; RapidJSON's own assertion is
// turned off (engine/RapidJson.h), and no code path relies on it.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/RapidJson.h"

namespace json {

// Arrays and objects nested deeper than this make a text that is not accepted as JSON: no reply or
// file of ours comes near it, and every later walk over a value (writing, copying) recurses.
constexpr int kMaxDepth = 512;
// The flags of every parse: iterative, so the parser's own depth never grows the stack.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

// Parses the whole text (nothing but white space after the root); false when it is not JSON or
// nests deeper than kMaxDepth.
bool Parse(std::string_view text, rapidjson::Document& doc);
// The deepest nesting of arrays and objects in the text (strings skipped), counted up to
// kMaxDepth + 1. Does not check that the text is JSON.
int NestingDepth(std::string_view text);

// Member `name` of `v`, or null when `v` is not an object or has no such member.
const rapidjson::Value* Member(const rapidjson::Value& v, const char* name);
// The member when it has the asked type, else null.
const rapidjson::Value* ObjectMember(const rapidjson::Value& v, const char* name);
const rapidjson::Value* ArrayMember(const rapidjson::Value& v, const char* name);
// The text of a string member, or nothing when missing or not a string.
std::optional<std::string> StringMember(const rapidjson::Value& v, const char* name);
// The value as a 32-bit signed integer, or nothing (not an integer, or out of range).
std::optional<int32_t> AsInt32(const rapidjson::Value& v);
// The value as text when it is a string.
std::optional<std::string> AsString(const rapidjson::Value& v);

// The compact text of a value.
std::string Write(const rapidjson::Value& v);

}  // namespace json
