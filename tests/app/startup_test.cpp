#include "app/window/startup_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "runner/work_folders.h"
#include "support/tree.h"

namespace texmint::app {
namespace {

TEST(StartupThread, RunsWithItsOwnStackAndName) {
    std::size_t stack = 0;
    std::string name;
    bool other_thread = false;
    const pthread_t caller = pthread_self();
    const Status status = run_on_own_thread(
        [&] {
            pthread_attr_t attributes;
            ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
            pthread_attr_getstacksize(&attributes, &stack);
            pthread_attr_destroy(&attributes);
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
            other_thread = !pthread_equal(caller, pthread_self());
        },
        kStartupStackBytes, kStartupThreadName);
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(other_thread);
    EXPECT_GE(stack, std::size_t{8} * 1024 * 1024);
    EXPECT_LT(stack, std::size_t{9} * 1024 * 1024);
    EXPECT_EQ(name, kStartupThreadName);
}

TEST(StartupThread, DeepWorkFitsTheStack) {
    // Six MiB of locals would overflow a default 2 MiB thread; the start-up stack holds them.
    bool done = false;
    const Status status = run_on_own_thread(
        [&] {
            volatile char big[6 * 1024 * 1024];
            big[0] = 1;
            big[sizeof big - 1] = 2;
            done = big[0] + big[sizeof big - 1] == 3;
        },
        kStartupStackBytes, kStartupThreadName);
    ASSERT_TRUE(status.ok());
    EXPECT_TRUE(done);
}

TEST(StartupThread, ImpossibleStackReportsTheThreadMessage) {
    const Status status = run_on_own_thread([] {}, std::size_t{1} << 62, kStartupThreadName);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "unable to create thread with 8MiB stack");
}

class StartupContext : public testing::TempTreeTest {};

TEST_F(StartupContext, BuildsTheContextFromTheCompiledTables) {
    auto context = build_context_on_startup_thread();
    ASSERT_TRUE(context.ok()) << context.error();
    EXPECT_FALSE(context->assets.empty());
    EXPECT_EQ(context->icons.front().size, 16);
    EXPECT_EQ(context->icons.size(), 7u);
    // The scope's previews are the folder previews are rendered into, made private at start.
    EXPECT_EQ(context->security.preview_folder, temp_root() / "previews");
    EXPECT_EQ(context->security.preview_folder,
              *runner::private_temp_area(runner::kPreviewRootName));
}

TEST_F(StartupContext, WithAnUnusablePrivateFolderTheScopeStillNamesWhereItWouldBe) {
    testing::write_file(temp_root(), "a file where the private folder would go");
    auto context = build_context_on_startup_thread();
    ASSERT_TRUE(context.ok()) << context.error();
    EXPECT_EQ(context->security.preview_folder, temp_root() / "previews");
}

}  // namespace
}  // namespace texmint::app
