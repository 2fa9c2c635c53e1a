#pragma once
// The set-up of the image-file tests: scripted messages, recorded progress and a
// fresh folder around a program state.
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/TessmarkState.h"
#include "tessmark/core/tests/RawFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace fixture {

// Scripted messages, recorded progress and a fresh folder around a program state.
class ImageTest : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.file(name);
        sky::testing::writeFile(path, bytes);
        return path;
    }
    // Opens the file and reads its header.
    template <class Image>
    std::unique_ptr<Image> Open(const std::string& path, bool expectHeader = true) {
        auto image = std::make_unique<Image>(state);
        EXPECT_TRUE(image->OpenImageFile(path)) << path;
        EXPECT_EQ(image->ReadHeader(), expectHeader) << path;
        return image;
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    sky::testing::ProgressRecorder progress;
    tessmark::TessmarkState state;
};

}  // namespace fixture
