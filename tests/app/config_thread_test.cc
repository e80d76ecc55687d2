/*
 * Checks that build_on_config_thread runs a builder on a named thread with an 8 MiB stack and
 * hands back its result. A thread that cannot be created comes back as an error, while a builder
 * that fails or throws ends the process with code 101.
 */
#include "app/config_thread.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <new>

namespace dovrel {
namespace {

// Written by recording_builder on its thread and read by the test after the build has returned.
std::size_t seen_stack = 0;
std::string seen_name;

Result<shell::AppContext> recording_builder(shell::PageTable pages) {
  pthread_attr_t attr;
  // Reads the attributes of the running thread, so the size is the actual one; the filled object
  // must be destroyed afterwards.
  pthread_getattr_np(pthread_self(), &attr);
  pthread_attr_getstacksize(&attr, &seen_stack);
  pthread_attr_destroy(&attr);
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  seen_name = name;
  shell::AppContext context;
  context.identity.product_name = "built";
  context.pages = std::move(pages);
  return context;
}

Result<shell::AppContext> failing_builder(shell::PageTable) {
  return Error("Permission x:default not found");
}

Result<shell::AppContext> throwing_builder(shell::PageTable) { throw std::bad_alloc(); }

TEST(ConfigThread, BuildsOnAThreadWithAnEightMebibyteStack) {
  shell::PageTable pages;
  pages.script_hashes = {"sha256-a"};
  auto context = build_on_config_thread(recording_builder, pages);
  ASSERT_TRUE(context.has_value()) << context.error();
  EXPECT_EQ(context->identity.product_name, "built");
  EXPECT_EQ(context->pages.script_hashes, pages.script_hashes);
  EXPECT_EQ(seen_stack, 8u * 1024 * 1024);
  EXPECT_NE(seen_name, "");
}

TEST(ConfigThread, ThreadThatCannotBeMadeIsAnError) {
  // No machine maps a 64 TiB stack.
  auto context = build_on_config_thread(recording_builder, {}, std::size_t{1} << 46);
  ASSERT_FALSE(context.has_value());
  EXPECT_TRUE(context.error().starts_with("unable to create thread with 8MiB stack: "))
      << context.error();
}

TEST(ConfigThreadDeathTest, FailedBuildEndsTheProcessWith101) {
  // The threadsafe style runs the test binary afresh for the child, which suits code that starts
  // threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_on_config_thread(failing_builder, {}), testing::ExitedWithCode(101),
              "the generated application configuration failed while it was being created: "
              "Permission x:default not found");
}

TEST(ConfigThreadDeathTest, BuildThatThrowsEndsTheProcessWith101) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(build_on_config_thread(throwing_builder, {}), testing::ExitedWithCode(101),
              "the generated application configuration failed while it was being created: "
              "std::bad_alloc");
}

}  // namespace
}  // namespace dovrel
