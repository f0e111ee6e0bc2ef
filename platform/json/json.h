#pragma once
// The record serializer: declare records with VORKAN_RECORD, write them with
// json::Write, read them with json::Read / json::ReadOrNone, check any JSON
// text with json::Validate.

#include "platform/json/reader.h"
#include "platform/json/record.h"
#include "platform/json/writer.h"

// In a header next to VORKAN_RECORD(Type, ...): the serializer code for Type is
// compiled once, in the source file that says VORKAN_JSON_INSTANTIATE(Type).
#define VORKAN_JSON_DECLARE(Type)                              \
  extern template std::string json::Write<Type>(const Type&); \
  extern template json::ReadResult<Type> json::Read<Type>(std::string_view, const json::ReadLimits&)

// In one source file: compiles the serializer code for Type.
#define VORKAN_JSON_INSTANTIATE(Type)                   \
  template std::string json::Write<Type>(const Type&); \
  template json::ReadResult<Type> json::Read<Type>(std::string_view, const json::ReadLimits&)
