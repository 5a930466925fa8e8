#include "capserver/s_cap_processor.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "common/ijl_jpeg_lib.h"
#include "common/log_file.h"
#include "common/pausable_clock.h"
#include "common/scr_cap.h"
#include "common/server_message.h"
#include "common/tag_index.h"
#include "platform/base/debug_output.h"
#include "platform/base/text_error.h"
#include "platform/base/tick.h"

namespace capserver {

using platform::com::E_FAIL;
using platform::com::HRESULT;
using platform::com::S_OK;

namespace {

std::unique_ptr<common::CapBase> MakeScrCap(int32_t* width, int32_t* height) {
    // The server's grabber stamps a threshold or period full grab only when
    // it delivered a picture.
    auto grabber = std::make_unique<common::ScrCap>(false, common::ScrCap::StampRule::OnFullFrame);
    *width = grabber->ScreenWidth();
    *height = grabber->ScreenHeight();
    return grabber;
}

}  // namespace

SCapProcessor::SCapProcessor() : SCapProcessor(Options{}) {}

SCapProcessor::SCapProcessor(Options options) : options_(std::move(options)) {
    if (!options_.makeGrabber) options_.makeGrabber = MakeScrCap;
    if (!options_.makeEncoder) {
        options_.makeEncoder = [] { return std::make_unique<common::IJL_JpegLib>(kQuality, 24); };
    }
    if (!options_.showError) options_.showError = [](const std::string& text) { platform::DebugOutput(text); };
}

SCapProcessor::~SCapProcessor() {
    running_.store(false);
    // The screen thread never blocks on a client, so it ends within one
    // grab, encode and sleep; only then is anything it uses freed.
    if (thread_.joinable()) thread_.join();
    encoder_.reset();
    grabber_.reset();
    frame_ = {};
    encoded_ = {};
    common::g_clock.Stop();
}

HRESULT SCapProcessor::Fail(const std::string& text) {
    options_.showError(text);
    return E_FAIL;
}

HRESULT SCapProcessor::Start() {
    if (thread_.joinable() || grabber_) return E_FAIL;
    common::g_clock.Start();
    try {
        grabber_ = options_.makeGrabber(&width_, &height_);
    } catch (const platform::TextError& error) {
        return Fail(error.text());
    }
    if (!grabber_ || width_ <= 0 || height_ <= 0) {
        grabber_.reset();
        return Fail("初始化显示驱动失败!");
    }
    config_ = {};
    config_.direct = true;
    config_.fps = kFps;
    config_.top = 0;
    config_.left = 0;
    config_.quality = kQuality;
    config_.width = width_;
    config_.height = height_;
    config_.fullThresholdPercent = kFullThresholdPercent;
    config_.fullPeriodSeconds = kFullPeriodSeconds;
    config_.useSecondLibrary = false;
    grabber_->SetConfig(config_);

    const size_t bufferSize = static_cast<size_t>(width_) * static_cast<size_t>(height_) * 3;
    frame_.assign(bufferSize, 0);
    try {
        encoder_ = options_.makeEncoder();
    } catch (const platform::TextError& error) {
        return Fail(error.text());
    }
    if (!encoder_) return Fail("初始化jpeg库失败!");
    encoded_.assign(std::max(bufferSize, common::IJL_JpegLib::MaxEncodedSize(width_, height_)), 0);

    try {
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "orv-screen");
            ScrCapThread();
        });
    } catch (const std::system_error& error) {
        common::LogFile::Instance()->Write("CreateThread failed: %d", error.code().value());
        return E_FAIL;
    }
    return S_OK;
}

bool SCapProcessor::OnMessage(int kind, void* p1, int p2) {
    BaseProcessor::OnMessage(kind, p1, p2);
    // A new client's frames begin with a full one; ask for it now.
    if (kind == common::MSG_CLIENT_JOIN) forceFull_.store(true);
    return true;
}

// The full grab is asked for before the client's clock changes, so that no
// grab can run between the change and the request.
void SCapProcessor::OnClientStart() {
    forceFull_.store(true);
    BaseProcessor::OnClientStart();
}

void SCapProcessor::OnClientPauseToggle() { BaseProcessor::OnClientPauseToggle(); }

void SCapProcessor::OnClientStop() {
    forceFull_.store(true);
    BaseProcessor::OnClientStop();
}

void SCapProcessor::ScrCapThread() {
    const uint32_t pause = 1000 / kFps;
    while (running_.load()) {
        const bool force = forceFull_.exchange(false);
        common::Rect rect;
        const int32_t result = grabber_->Grab(&rect, frame_.data(), force);
        if (result == common::kGrabError) break;
        if (result == common::kGrabNothing) {
            platform::SleepMs(pause);
            continue;
        }
        if (int64_t{rect.left} - rect.right > 3000) continue;
        // The rectangle decides how much of the frame buffer is read: one
        // that does not lie on the screen is not encoded. The change it
        // stood for is lost, so the next grab takes the whole screen.
        const bool onScreen = common::Rect{0, 0, width_, height_}.Holds(rect);
        if (!onScreen) {
            forceFull_.store(true);
            platform::SleepMs(pause);
            continue;
        }
        const int size = encoder_->Encode(rect, frame_.data(), encoded_.data(), encoded_.size(), false);
        if (size > 0) {
            SendFrame(rect, force, {encoded_.data(), static_cast<size_t>(size)});
        } else {
            // Nothing goes out for a failed encoding; the clients' pictures
            // miss this change, so the next grab repairs them with a full
            // frame.
            forceFull_.store(true);
        }
        platform::SleepMs(pause);
    }
}

void SCapProcessor::SendFrame(const common::Rect& rect, bool forced, std::span<const uint8_t> jpeg) {
    const auto clients = Clients();
    if (clients.empty()) return;
    // A forced grab is the whole screen as it is now, whatever its size
    // since the grabber opened; so is a change that covers all of it.
    const bool full = forced || rect == common::Rect{0, 0, width_, height_};
    // Encoded once; every client writes these same bytes, and a client
    // that has to queue them shares one copy with the others.
    Client::Body body(jpeg);
    common::tagINDEX record;
    record.type = common::index_record::kTypeRectangle;
    record.flags = 0;
    record.size = static_cast<uint32_t>(jpeg.size());
    record.rect = rect;
    record.offset = 0;
    uint8_t head[common::frame_stream::kScreenFrameHeaderSize];
    head[0] = static_cast<uint8_t>(common::ServerMessage::ScreenFrame);
    bool someoneWaits = false;
    for (const auto& entry : clients) {
        if (entry->client->IsDropped()) continue;  // its entry is on its way out
        if (entry->awaitingFullFrame.load()) {
            if (!full) {
                someoneWaits = true;
                continue;
            }
            entry->awaitingFullFrame.store(false);
        }
        record.time = entry->clock.Time();
        common::index_record::Encode(record, head + 1);
        if (!entry->client->Post(head, body)) {
            common::LogFile::Instance()->Write("in ScrCapThread, send error!");
        }
    }
    // A client that joined while this grab ran has not had its full frame
    // yet: the next grab takes the whole screen for it.
    if (someoneWaits) forceFull_.store(true);
}

}  // namespace capserver
