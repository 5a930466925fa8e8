/*
 * Reads an ASF file's header straight from its bytes into an AsfHeader, and can rewrite one of its
 * fields in place. ReadAsfHeader loads the whole file and checks the header object's GUID and
 * size. It then walks the child objects from offset 30 by their own size fields. File Properties
 * fills the header's totals and records where the preroll lies, and each Stream Properties object
 * goes to ReadStream, which appends one AsfStreamHeader with its audio or video format.
 * PatchPreroll relies on that recorded offset, so it reads the header first and then overwrites
 * those eight bytes.
 */
#include "tests/platform/media/asf_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/base/byte_order.h"

namespace mediatest {
namespace {

using platform::ReadLe16;
using platform::ReadLe32;
using platform::ReadLe64;

// Object GUIDs as they lie in the file.
constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                         0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint8_t kStreamProperties[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                           0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr uint8_t kAudioMedia[16] = {0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                                     0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr uint8_t kVideoMedia[16] = {0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                                     0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

// Compares 16 bytes at p. Each caller has already checked that 16 bytes are readable there.
bool Is(const uint8_t* p, const uint8_t (&guid)[16]) { return std::memcmp(p, guid, 16) == 0; }

// Stream Properties: type GUID, error correction GUID, time offset (8),
// type-specific length (4), error correction length (4), flags (2; the
// stream number in the low 7 bits), reserved (4), type-specific data.
void ReadStream(const uint8_t* body, uint64_t size, uint64_t bodyOffset, AsfHeader& header) {
    // The 54 fixed bytes are two GUIDs (32), the time offset (8), two lengths (8), flags (2) and
    // reserved (4). A shorter body adds no stream at all.
    if (size < 54) return;
    AsfStreamHeader stream;
    // Masking keeps only the low 7 bits, so flags 0x8002 give stream number 2.
    stream.number = ReadLe16(body + 48) & 0x7F;
    const uint32_t specificSize = ReadLe32(body + 40);
    const uint8_t* specific = body + 54;
    // Widened to 64 bits so a huge length cannot wrap. For example, size 100 with a 50-byte block
    // needs 104, so the stream is dropped.
    if (54 + uint64_t{specificSize} > size) return;
    // A stream of neither known type, or one too short for its format, is still appended below
    // with audio and video both false.
    if (Is(body, kAudioMedia) && specificSize >= 18) {
        // WAVEFORMATEX
        stream.audio = true;
        stream.wave.formatTag = ReadLe16(specific);
        stream.wave.channels = ReadLe16(specific + 2);
        stream.wave.samplesPerSec = ReadLe32(specific + 4);
        stream.wave.avgBytesPerSec = ReadLe32(specific + 8);
        stream.wave.blockAlign = ReadLe16(specific + 12);
        stream.wave.bitsPerSample = ReadLe16(specific + 14);
        const uint16_t extra = ReadLe16(specific + 16);
        // The extra bytes are copied only if they lie wholly inside the block. Otherwise extra
        // stays empty while the fields above are kept.
        if (18u + extra <= specificSize) stream.wave.extra.assign(specific + 18, specific + 18 + extra);
    } else if (Is(body, kVideoMedia) && specificSize >= 11 + 40) {
        // Encoded width (4), height (4), flags (1), format size (2), then
        // BITMAPINFOHEADER and the codec's bytes.
        stream.video = true;
        // The bitmap header follows the 11 leading bytes, and the size check above guarantees its
        // 40 fixed bytes are present.
        const uint8_t* bitmap = specific + 11;
        // Gives the bitmap header's position in the file: the body's offset plus 54 plus 11, so a
        // body at 200 gives 265.
        stream.bitmapOffset = bodyOffset + 54 + 11;
        // This is the bitmap header's own length, which counts any codec bytes after its 40 fixed
        // ones.
        const uint32_t bitmapSize = ReadLe32(bitmap);
        stream.bitmap.width = static_cast<int32_t>(ReadLe32(bitmap + 4));
        stream.bitmap.height = static_cast<int32_t>(ReadLe32(bitmap + 8));
        stream.bitmap.planes = ReadLe16(bitmap + 12);
        stream.bitmap.bitCount = ReadLe16(bitmap + 14);
        stream.bitmap.compression = ReadLe32(bitmap + 16);
        stream.bitmap.sizeImage = ReadLe32(bitmap + 20);
        // With a 62-byte block, a length of 51 fits (11 + 51 = 62) and gives 11 codec bytes. A
        // length of 52 would need 63, so none are taken.
        if (bitmapSize > 40 && 11u + bitmapSize <= specificSize) {
            stream.videoExtra.assign(bitmap + 40, bitmap + bitmapSize);
        }
    }
    header.streams.push_back(stream);
}

}  // namespace

uint64_t AsfHeader::Duration() const {
    // The preroll is in ms and the play duration in 100 ns units, so multiplying by 10,000 brings
    // them to one scale: 3,100 ms becomes 31,000,000.
    const uint64_t preroll100ns = preroll * 10'000;
    // A preroll as long as or longer than the play gives 0 instead of wrapping below zero.
    return playDuration > preroll100ns ? playDuration - preroll100ns : 0;
}

// Returns the first stream of the asked kind in header order, or nullptr if none was read.
const AsfStreamHeader* AsfHeader::Find(bool video) const {
    for (const AsfStreamHeader& stream : streams) {
        if (video ? stream.video : stream.audio) return &stream;
    }
    return nullptr;
}

AsfHeader ReadAsfHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened yields no bytes, and the size check below then returns a header
    // with ok false.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AsfHeader header;
    // The 30 bytes are the GUID (16), the size (8), an object count (4) and two reserved bytes.
    // The count is never read; children are walked by their sizes alone.
    if (bytes.size() < 30 || !Is(bytes.data(), kHeaderObject)) return header;
    const uint64_t headerSize = ReadLe64(bytes.data() + 16);
    // A header claiming more bytes than the file holds returns with ok false and nothing filled
    // in.
    if (headerSize > bytes.size()) return header;
    header.headerSize = headerSize;
    uint64_t at = 30;
    // Each child needs its 24-byte GUID-and-size prefix inside the header. Fewer trailing bytes
    // than that end the walk normally.
    while (at + 24 <= headerSize) {
        const uint8_t* object = bytes.data() + at;
        const uint64_t size = ReadLe64(object + 16);
        // A size under 24 would not advance past the prefix, and a size of 0 would loop forever.
        // Either bad size stops the walk with ok false, keeping what earlier objects filled in.
        if (size < 24 || at + size > headerSize) return header;
        const uint8_t* body = object + 24;
        // The body needs its 80 fixed bytes. A shorter one is passed over and its fields stay 0.
        if (Is(object, kFileProperties) && size >= 24 + 80) {
            // File id (16), file size (8), creation date (8), data packets
            // (8), play duration (8), send duration (8), preroll (8), flags
            // (4), minimum and maximum packet size (4 each), bit rate (4).
            header.dataPackets = ReadLe64(body + 32);
            header.playDuration = ReadLe64(body + 40);
            header.preroll = ReadLe64(body + 56);
            // This offset is the object's start plus 24 plus 56, and PatchPreroll writes there. A
            // value of 0 means no usable File Properties was read.
            header.prerollOffset = at + 24 + 56;
            // Reads the maximum packet size at 72; the minimum lies at 68.
            header.packetSize = ReadLe32(body + 72);
        } else if (Is(object, kStreamProperties)) {
            // The length passed leaves out the 24-byte prefix, and at + 24 is the body's file
            // offset, used for bitmapOffset.
            ReadStream(body, size - 24, at + 24, header);
        }
        at += size;
    }
    // ok is set only when the walk reaches the header's end without a bad size.
    header.ok = true;
    return header;
}

void PatchPreroll(const std::filesystem::path& file, uint64_t prerollMs) {
    const AsfHeader header = ReadAsfHeader(file);
    // A failed ASSERT returns from this function only, so the calling test goes on unless it
    // checks for a fatal failure.
    ASSERT_NE(header.prerollOffset, 0u);
    // Opening with both in and out updates the file in place instead of truncating it.
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    uint8_t field[8];
    // Written little-endian in ms, the same unit ReadAsfHeader reports as preroll.
    platform::WriteLe64(field, prerollMs);
    io.seekp(static_cast<std::streamoff>(header.prerollOffset));
    io.write(reinterpret_cast<const char*>(field), sizeof field);
    // Catches a file that could not be opened as well as a failed write.
    ASSERT_TRUE(io.good());
}

}  // namespace mediatest
