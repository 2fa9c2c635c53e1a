#pragma once
// The set-up of the image-file tests: scripted messages, recorded progress and a
// fresh folder around a program state.
#include "platform/testing/ScriptedUi.h"
#include "platform/testing/TempDir.h"
#include "tessmark/core/ImageFile.h"
#include "tessmark/core/Resample.h"
#include "tessmark/core/TessmarkState.h"
#include "tessmark/core/tests/RawFixtures.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace fixture {

// A named pipe for the duration of a test. Should a reader wait in open() for a
// writer, one comes along after two seconds and lets it go on, so the test fails on
// its checks (and the time taken) instead of hanging.
class NamedPipe {
public:
    explicit NamedPipe(std::string path) : m_path(std::move(path)) {
        EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0) << m_path;
        m_thread = std::thread([this] {
            for (int i = 0; i < 60 && !m_done; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (i < 40) continue;
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);  // only while a reader waits
                if (fd >= 0) ::close(fd);
            }
        });
    }
    ~NamedPipe() {
        m_done = true;
        m_thread.join();
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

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
    // A fitted mapping, left in the state as the commands leave it.
    void UseFit(const tessmark::Polynomial& inverse, const tessmark::Polynomial& forward) {
        state.inverseCoefX = inverse.x;
        state.inverseCoefY = inverse.y;
        state.forwardCoefX = forward.x;
        state.forwardCoefY = forward.y;
        state.firstOrder = inverse.order == 1;
    }
    // The image's corners mapped forward by the state's fit.
    tessmark::CornerRecord Corners(const tessmark::IImageFile& image) {
        return tessmark::MapCorners(tessmark::Polynomial::Forward(state), image.GetRows(), image.GetCols());
    }

    sky::testing::TempDir dir;
    sky::testing::ScriptedUi ui;
    sky::testing::ProgressRecorder progress;
    tessmark::TessmarkState state;
};

}  // namespace fixture
