/*
 * Opens the devices, encoders and ASF output for one run of a capture graph and pumps each source
 * on its own thread. InputDevice::Open opens a libavformat input with any chosen size and pixel
 * format, plus a decoder for its best stream. CaptureSession::Open pairs each input with an
 * encoder in a CapturePath and adds one output stream per path before the header is written. Each
 * thread reads packets, decodes them with a clock reading taken on arrival, hands the frames to
 * the path's OnFrame and encodes into the output. The destructor raises the shared stopping flag,
 * joins the threads, then finishes the file.
 */
#include "platform/media/capture_session.h"

#include "platform/base/debug_output.h"
#include "platform/base/tick.h"
#include "platform/media/capture_devices.h"
#include "platform/media/device_lists.h"
#include "platform/media/media_encoders.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace platform {
namespace {

// av_dict_free takes the pointer's address, so the deleter passes the address of its own copy.
struct DictionaryFree {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

// libavdevice's V4L2 input names formats by FFmpeg pixel format or codec.
const char* V4l2FormatName(uint32_t fourCC) {
    // Example: a camera format with fourCC MJPG or JPEG asks V4L2 for "mjpeg"; a fourCC not listed
    // yields null, and then no input_format is set.
    const struct {
        uint32_t fourCC;
        const char* name;
    } names[] = {
        {MakeFourCC('Y', 'U', 'Y', 'V'), "yuyv422"}, {MakeFourCC('U', 'Y', 'V', 'Y'), "uyvy422"},
        {MakeFourCC('M', 'J', 'P', 'G'), "mjpeg"},   {MakeFourCC('J', 'P', 'E', 'G'), "mjpeg"},
        {MakeFourCC('Y', 'U', '1', '2'), "yuv420p"}, {MakeFourCC('N', 'V', '1', '2'), "nv12"},
        {MakeFourCC('R', 'G', 'B', '3'), "rgb24"},   {MakeFourCC('B', 'G', 'R', '3'), "bgr24"},
        {MakeFourCC('G', 'R', 'E', 'Y'), "gray"},    {MakeFourCC('H', '2', '6', '4'), "h264"},
    };
    for (const auto& entry : names) {
        if (entry.fourCC == fourCC) return entry.name;
    }
    return nullptr;
}

// Lets blocking reads of inputs that poll it (files, pipes) end on Stop.
int Interrupted(void* opaque) { return static_cast<const std::atomic<bool>*>(opaque)->load() ? 1 : 0; }

}  // namespace

void CaptureShared::UpdateProgress(const std::function<void(GraphProgress&)>& change) {
    {
        std::lock_guard lock(progressMutex);
        change(progress);
    }
    // The change runs under progressMutex; notify_all follows the lock's release and wakes every
    // WaitForProgress caller to test its predicate.
    progressChanged.notify_all();
}

std::unique_ptr<InputDevice> InputDevice::Open(const SourceSetup& setup, const std::atomic<bool>& stopping,
                                               std::string& why) {
    EnsureCaptureDevices();
    const MediaDevice& device = setup.device;
    const AVInputFormat* format = av_find_input_format(device.inputFormat.c_str());
    if (!format) {
        why = "unknown device format " + device.inputFormat;
        return nullptr;
    }

    std::string url = device.url;
    AVDictionary* rawOptions = nullptr;
    // Without a chosen format no options are set and the device delivers its default.
    if (setup.format) {
        const std::string size = std::to_string(setup.width) + "x" + std::to_string(setup.height);
        // Example: 640 by 480 on V4L2 sets video_size to "640x480" and, for a known fourCC,
        // input_format as well.
        if (device.inputFormat == "v4l2") {
            av_dict_set(&rawOptions, "video_size", size.c_str(), 0);
            if (const char* name = V4l2FormatName(setup.format->pixelFormat)) {
                av_dict_set(&rawOptions, "input_format", name, 0);
            }
        } else if (device.inputFormat == "lavfi") {
            // lavfi takes no size option, so the URL is rebuilt at the chosen size from the source
            // name before any '=' (the whole URL when there is none).
            url = TestCameraUrl(url.substr(0, url.find('=')), setup.width, setup.height);
        }
    }
    // The owner frees the options on every return path.
    std::unique_ptr<AVDictionary, DictionaryFree> options(rawOptions);

    AVFormatContext* context = avformat_alloc_context();
    if (!context) throw std::bad_alloc();
    context->interrupt_callback.callback = Interrupted;
    // The flag is only read; the const_cast fits it into the callback's void pointer.
    context->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(&stopping);
    // Ownership passes to avformat_open_input, which may replace the dictionary with the options
    // it did not use; giving it back to the owner frees that.
    rawOptions = options.release();
    int error = avformat_open_input(&context, url.c_str(), format, &rawOptions);
    options.reset(rawOptions);
    if (error < 0) {  // avformat_open_input has freed the context
        why = "cannot open " + device.friendlyName + " (" + url + "): " + AvErrorText(error);
        return nullptr;
    }
    // From here input owns the context, so each later failure frees it when input goes out of
    // scope.
    std::unique_ptr<InputDevice> input(new InputDevice());
    input->context_.reset(context);

    const AVMediaType type = device.kind == MediaKind::Video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    // Picks the device's best stream of the source's kind; a negative result means there is none.
    const int index = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    if (index < 0) {
        why = device.friendlyName + " delivers no " + (type == AVMEDIA_TYPE_VIDEO ? "video" : "audio");
        return nullptr;
    }
    const AVStream* stream = context->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        why = device.friendlyName + ": no decoder for its format";
        return nullptr;
    }
    input->decoder_.reset(avcodec_alloc_context3(codec));
    if (!input->decoder_) throw std::bad_alloc();
    avcodec_parameters_to_context(input->decoder_.get(), stream->codecpar);
    // Lets the decoder read packet timestamps in the stream's time base.
    input->decoder_->pkt_timebase = stream->time_base;
    error = avcodec_open2(input->decoder_.get(), codec, nullptr);
    if (error < 0) {
        why = device.friendlyName + ": decoder does not open: " + AvErrorText(error);
        return nullptr;
    }
    input->streamIndex_ = index;
    // Kept so that DeviceMs can turn frame timestamps into milliseconds.
    input->timeBaseNum_ = stream->time_base.num;
    input->timeBaseDen_ = stream->time_base.den;
    return input;
}

InputDevice::~InputDevice() = default;

void CapturePath::Pump() {
    PacketPtr packet = MakePacket();
    AVFormatContext* context = input_->Context();
    bool failed = false;
    while (!shared_.stopping.load()) {
        const int error = av_read_frame(context, packet.get());
        // A device with nothing ready is polled again after 5 ms instead of being treated as
        // ended.
        if (error == AVERROR(EAGAIN)) {
            SleepMs(5);
            continue;
        }
        if (error < 0) {
            if (!shared_.stopping.load() && error != AVERROR_EOF) {
                DebugOutput("media: capture ended: " + AvErrorText(error));
            }
            // End of input and errors both count as an ended stream, but not when the graph is
            // stopping.
            failed = !shared_.stopping.load();
            break;
        }
        if (packet->stream_index == input_->StreamIndex()) {
            // The clock is read once per packet, so every frame decoded from it shares that
            // reading.
            Decode(packet.get(), shared_.clock.Read(TickCount()));
        }
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder so that buffered frames still reach OnFrame; Drain then
    // runs the path's end-of-stream work.
    Decode(nullptr, shared_.clock.Read(TickCount()));
    Drain();
    // The path records its end in the shared progress, which also wakes the waiters.
    if (failed) shared_.UpdateProgress([this](GraphProgress& progress) { MarkEnded(progress); });
}

void CapturePath::Decode(const AVPacket* packet, const GraphClock::Snapshot& clock) {
    AVCodecContext* decoder = input_->Decoder();
    if (avcodec_send_packet(decoder, packet) < 0) return;  // a damaged frame is skipped
    FramePtr frame = MakeFrame();
    // After a null packet the decoder is draining, and this loop collects its remaining frames
    // until it has none.
    while (avcodec_receive_frame(decoder, frame.get()) == 0) {
        OnFrame(frame.get(), clock);
        av_frame_unref(frame.get());
    }
}

void CapturePath::Encode(AVFrame* frame) {
    AVCodecContext* encoder = encoder_.get();
    const int error = avcodec_send_frame(encoder, frame);
    if (error < 0) {
        // AVERROR_EOF means the encoder has already been flushed, so it goes unreported.
        if (error != AVERROR_EOF) DebugOutput("media: encoder refused a frame: " + AvErrorText(error));
        return;
    }
    PacketPtr packet = MakePacket();
    while (avcodec_receive_packet(encoder, packet.get()) == 0) {
        // Example: with 1024-sample audio frames a packet lacking a duration gets 1024; a video
        // packet gets 1.
        if (packet->duration == 0) {
            packet->duration = encoder->codec_type == AVMEDIA_TYPE_VIDEO ? 1 : encoder->frame_size;
        }
        output_->WritePacket(packet.get(), streamIndex_);
        av_packet_unref(packet.get());
    }
}

std::optional<int64_t> CapturePath::DeviceMs(const AVFrame* frame) const {
    int64_t stamp = frame->best_effort_timestamp;
    // Falls back to pts, and to no time at all when neither is set.
    if (stamp == AV_NOPTS_VALUE) stamp = frame->pts;
    if (stamp == AV_NOPTS_VALUE) return std::nullopt;
    // Example: a time base of 1/1000000 and a stamp of 2500000 give 2500000 × 1000 / 1000000 =
    // 2500 ms; av_rescale rounds and keeps the product from overflowing.
    return av_rescale(stamp, input_->TimeBaseNum() * 1000, input_->TimeBaseDen());
}

std::unique_ptr<CaptureSession> CaptureSession::Open(const std::vector<SourceSetup>& sources,
                                                     const std::string& path, CaptureShared& shared,
                                                     std::string& why) {
    std::unique_ptr<CaptureSession> session(new CaptureSession(shared));
    // The output is created first because the encoders must know whether it wants global headers.
    session->output_ = AsfOutput::Create(path, why);
    if (!session->output_) return nullptr;
    const bool globalHeader = session->output_->WantsGlobalHeader();
    for (const SourceSetup& source : sources) {
        std::unique_ptr<InputDevice> input = InputDevice::Open(source, shared.stopping, why);
        // Any failure returns null, destroying the session together with whatever it already
        // holds.
        if (!input) return nullptr;
        CodecContextPtr encoder = OpenStreamEncoder(source.stream, globalHeader, why);
        if (!encoder) return nullptr;
        std::unique_ptr<CapturePath> capture = source.device.kind == MediaKind::Video
                                                   ? MakeVideoPath(std::move(input), std::move(encoder), shared)
                                                   : MakeAudioPath(std::move(input), std::move(encoder), shared);
        // AddStream gets the open encoder and returns the output stream index under which this
        // path writes its packets.
        capture->Attach(session->output_.get(), session->output_->AddStream(capture->Encoder()));
        session->paths_.push_back(std::move(capture));
    }
    // The header is written only after every stream has been added.
    if (!session->output_->Begin(why)) return nullptr;
    return session;
}

void CaptureSession::Start() {
    for (auto& capture : paths_) {
        // The raw pointer stays valid because the destructor joins every thread before paths_ is
        // destroyed.
        threads_.emplace_back([raw = capture.get()] {
            // Out of memory inside FFmpeg ends this stream, not the program.
            try {
                raw->Pump();
            } catch (const std::exception& error) {
                DebugOutput(std::string("media: capture thread ended: ") + error.what());
            }
        });
    }
}

CaptureSession::~CaptureSession() {
    // Stopping comes first so that each Pump loop ends and blocking reads are interrupted; the
    // file is finished only after every thread has joined, so no packet is written after it.
    shared_.stopping.store(true);
    for (std::thread& thread : threads_) thread.join();
    if (output_) output_->Finish();
}

}  // namespace platform
