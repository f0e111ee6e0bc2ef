/*
 * Checks splitting an object into members that keep their source text, and joining them again with
 * changes.
 */
#include "server/store/raw_object.h"

#include <gtest/gtest.h>

namespace vorkan::server {
namespace {

TEST(RawObject, SplitsMembersWithTheirExactText) {
  auto members = split_object(R"( { "a" : 1.50 , "b\u0041":{"x":"}"} ,"c":[ 1 ,2] } )");
  ASSERT_TRUE(members);
  ASSERT_EQ(members->size(), 3u);
  EXPECT_EQ((*members)[0].key, "a");
  EXPECT_EQ((*members)[0].value_text, "1.50");
  EXPECT_EQ((*members)[1].key, "bA");
  EXPECT_EQ((*members)[1].key_text, R"("b\u0041")");
  // The brace inside the string must not end the nested object.
  EXPECT_EQ((*members)[1].value_text, R"({"x":"}"})");
  EXPECT_EQ((*members)[2].value_text, "[ 1 ,2]");
}

TEST(RawObject, RefusesNonObjects) {
  EXPECT_FALSE(split_object("[1]"));
  EXPECT_FALSE(split_object("null"));
  EXPECT_TRUE(split_object("{}"));
}

TEST(RawObject, JoinReplacesInPlaceAndAppendsNewMembers) {
  auto members = split_object(R"({"Fish":1.50,"Friends":["a"],"Gifts":[]})");
  ASSERT_TRUE(members);
  // Friends keeps its place, the unknown InvitePlayers goes last, and 1.50 is not rewritten as
  // 1.5.
  EXPECT_EQ(join_object(*members, {{"Friends", R"(["a","b"])"}, {"InvitePlayers", R"({"ID":"b"})"}}),
            R"({"Fish":1.50,"Friends":["a","b"],"Gifts":[],"InvitePlayers":{"ID":"b"}})");
  EXPECT_EQ(join_object(*members, {}), R"({"Fish":1.50,"Friends":["a"],"Gifts":[]})");
}

}  // namespace
}  // namespace vorkan::server
