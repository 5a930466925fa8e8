#pragma once
// Owning handles for FFmpeg objects. The structures are only declared here,
// so that no header of the project includes FFmpeg's; the deleters live in
// av_handles.cpp. Each handle frees its object with the matching FFmpeg
// call when it goes out of scope.

#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct AVAudioFifo;

namespace platform {

struct InputContextDeleter { void operator()(AVFormatContext* context) const; };
struct OutputContextDeleter { void operator()(AVFormatContext* context) const; };
struct CodecContextDeleter { void operator()(AVCodecContext* context) const; };
struct FrameDeleter { void operator()(AVFrame* frame) const; };
struct PacketDeleter { void operator()(AVPacket* packet) const; };
struct SwsDeleter { void operator()(SwsContext* context) const; };
struct SwrDeleter { void operator()(SwrContext* context) const; };
struct AudioFifoDeleter { void operator()(AVAudioFifo* fifo) const; };

// An opened demuxer (avformat_close_input).
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
// A muxer with its I/O context (avio_closep unless the I/O is the caller's,
// then avformat_free_context).
using OutputContextPtr = std::unique_ptr<AVFormatContext, OutputContextDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// Allocate a frame or packet; throw std::bad_alloc when FFmpeg cannot.
FramePtr MakeFrame();
PacketPtr MakePacket();

// FFmpeg's text for an error number (av_strerror).
std::string AvErrorText(int error);

}  // namespace platform
