/*
 * Loads a test module both as a bundle folder and as the bare shared object inside it, then looks
 * up an exported function by name. One DynamicLibrary object goes through several calls in each
 * test, so the checks also cover the state that a successful load, a failed load or Free leaves
 * behind.
 */
#include "base/DynamicLibrary.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

using Zorvanta::DynamicLibrary;

// Built by this folder's CMakeLists.txt as a bundle folder:
// TestModule.bundle/Contents/Linux/TestModule.so.
#ifndef KAVELIN_TEST_BUNDLE
#error "KAVELIN_TEST_BUNDLE must name the test bundle"
#endif

TEST(DynamicLibrary, LoadsABundleFolderAndFindsItsExportsByName)
{
    DynamicLibrary library;
    EXPECT_EQ(library.GetProcAddress("kavelin_test_module_answer"), nullptr);
    ASSERT_TRUE(library.Load(KAVELIN_TEST_BUNDLE));
    using Answer = int (*)(int);
    auto answer = reinterpret_cast<Answer>(library.GetProcAddress("kavelin_test_module_answer"));
    ASSERT_NE(answer, nullptr);
    // The two calls fit a factor of 21: 2 gives 42 here and 3 gives 63 after Free.
    EXPECT_EQ(answer(2), 42);
    EXPECT_EQ(library.GetProcAddress("no_such_export"), nullptr);

    // Free forgets the bundle but leaves its code loaded.
    EXPECT_TRUE(library.Free());
    EXPECT_EQ(library.GetProcAddress("kavelin_test_module_answer"), nullptr);
    EXPECT_EQ(answer(3), 63);
}

TEST(DynamicLibrary, LoadsTheExecutableDirectlyAndFailsForAnythingElse)
{
    DynamicLibrary library;
    std::string executable = std::string(KAVELIN_TEST_BUNDLE) + "/Contents/Linux/TestModule.so";
    EXPECT_TRUE(library.Load(executable.c_str()));
    EXPECT_NE(library.GetProcAddress("kavelin_test_module_answer"), nullptr);

    kvtest::TempDir dir;
    kvtest::WriteFileBytes(dir.file("Broken.bundle"), "not code");
    // The first bad path is tried while the executable is still loaded, so a failed Load must also
    // drop the earlier module.
    for (std::string bad :
        {dir.path(), dir.file("Missing.bundle"), dir.file("Broken.bundle"), std::string()}) {
        EXPECT_FALSE(library.Load(bad.c_str())) << bad;
        EXPECT_FALSE(library.IsLoaded());
        EXPECT_EQ(library.GetProcAddress("kavelin_test_module_answer"), nullptr);
    }
    EXPECT_FALSE(library.Load(nullptr));
}
