// The one RapidJSON set-up for every program that links the engine: its assertion is turned off
// (so a value of the wrong type can never abort the process; callers check types first) and
// std::string support is on. Include this in place of the RapidJSON headers: the definitions
// must be the same wherever RapidJSON is included in one program.
#pragma once

#ifndef RAPIDJSON_ASSERT
#define RAPIDJSON_ASSERT(x) ((void)0)
#endif
#ifndef RAPIDJSON_HAS_STDSTRING
#define RAPIDJSON_HAS_STDSTRING 1
#endif

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
