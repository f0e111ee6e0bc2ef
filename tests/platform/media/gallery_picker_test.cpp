/*
 * Checks that a picker configured with a path answers with it at once, answers with no value once
 * the path is set empty, and counts the cancelled pick as well.
 */
#include "platform/media/gallery_picker.h"

#include <gtest/gtest.h>

namespace media_test {

namespace {

TEST(ConfiguredGalleryPicker, AnswersWithItsPathOrCancels) {
  media::ConfiguredGalleryPicker picker("/photos/cat.jpg");
  auto picked = picker.PickOne("image/*", "");
  ASSERT_TRUE(picked.IsCompletedSuccessfully());
  EXPECT_EQ(picked.Result(), std::optional<std::string>("/photos/cat.jpg"));

  picker.SetPath("");
  auto cancelled = picker.PickOne("image/*", "");
  ASSERT_TRUE(cancelled.IsCompletedSuccessfully());
  EXPECT_FALSE(cancelled.Result());
  EXPECT_EQ(picker.Picks(), 2);
}

}  // namespace

}  // namespace media_test
