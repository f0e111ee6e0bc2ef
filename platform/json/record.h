#pragma once
// Records: plain structs whose public fields the JSON serializer writes and
// reads. A record is declared by one line next to its struct, in the same
// namespace, naming its fields in declaration order:
//
//   struct Invite { std::string ID; std::string InviteTime; };
//   VORKAN_RECORD(Invite, ID, InviteTime);
//
// The macro generates a field visitor (found by argument-dependent lookup)
// that hands each field to a callable as (name, field), the name spelled
// exactly like the member. For an aggregate struct it also checks at compile
// time that every member is listed. Up to 64 fields per record.

#include <cstddef>
#include <type_traits>
#include <utility>

namespace json::detail {

// Converts to any field type; used only in unevaluated checks.
struct AnyField {
  template <class T>
  operator T() const;
};

// True when T can be brace-initialised from N values.
template <class T, std::size_t... I>
constexpr bool BraceInitialisableFrom(std::index_sequence<I...>) {
  return requires { T{(static_cast<void>(I), AnyField{})...}; };
}

// True when an aggregate T has exactly `Listed` fields (always true for other types).
template <class T, std::size_t Listed>
constexpr bool ListsEveryField() {
  if constexpr (!std::is_aggregate_v<T>) {
    return true;
  } else {
    return BraceInitialisableFrom<T>(std::make_index_sequence<Listed>{}) &&
           !BraceInitialisableFrom<T>(std::make_index_sequence<Listed + 1>{});
  }
}

// Visitor that accepts any field; used to detect records.
struct AnyFieldVisitor {
  template <class F>
  void operator()(const char*, F&) const {}
};

}  // namespace json::detail

namespace json {

// A type declared with VORKAN_RECORD.
template <class T>
concept Record = requires(T& record) { VorkanRecordFields(record, detail::AnyFieldVisitor{}); };

}  // namespace json

#define VORKAN_JSON_PARENS ()
#define VORKAN_JSON_EXPAND(...) VORKAN_JSON_EXPAND3(VORKAN_JSON_EXPAND3(VORKAN_JSON_EXPAND3(VORKAN_JSON_EXPAND3(__VA_ARGS__))))
#define VORKAN_JSON_EXPAND3(...) VORKAN_JSON_EXPAND2(VORKAN_JSON_EXPAND2(VORKAN_JSON_EXPAND2(VORKAN_JSON_EXPAND2(__VA_ARGS__))))
#define VORKAN_JSON_EXPAND2(...) VORKAN_JSON_EXPAND1(VORKAN_JSON_EXPAND1(VORKAN_JSON_EXPAND1(VORKAN_JSON_EXPAND1(__VA_ARGS__))))
#define VORKAN_JSON_EXPAND1(...) __VA_ARGS__
#define VORKAN_JSON_FOR_EACH(macro, ...) __VA_OPT__(VORKAN_JSON_EXPAND(VORKAN_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define VORKAN_JSON_FOR_EACH_STEP(macro, first, ...) \
  macro(first) __VA_OPT__(VORKAN_JSON_FOR_EACH_AGAIN VORKAN_JSON_PARENS(macro, __VA_ARGS__))
#define VORKAN_JSON_FOR_EACH_AGAIN() VORKAN_JSON_FOR_EACH_STEP
#define VORKAN_JSON_VISIT_FIELD(field) visit(#field, record.field);
#define VORKAN_JSON_COUNT_FIELD(field) +1

// Declares Type a record whose fields, in declaration order, are the remaining arguments.
#define VORKAN_RECORD(Type, ...)                                                          \
  template <class Self, class Visitor>                                                    \
    requires std::is_same_v<std::remove_const_t<Self>, Type>                              \
  constexpr void VorkanRecordFields(Self& record, Visitor&& visit) {                      \
    static_cast<void>(record);                                                            \
    static_cast<void>(visit);                                                             \
    VORKAN_JSON_FOR_EACH(VORKAN_JSON_VISIT_FIELD, __VA_ARGS__)                            \
  }                                                                                       \
  static_assert(::json::detail::ListsEveryField<                                          \
                    Type, 0 VORKAN_JSON_FOR_EACH(VORKAN_JSON_COUNT_FIELD, __VA_ARGS__)>(), \
                "VORKAN_RECORD(" #Type ", ...) must list every field of the struct")
