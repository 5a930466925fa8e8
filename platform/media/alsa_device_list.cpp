// Microphones on ALSA: every PCM device of every sound card that offers a
// capture stream, in card and device order.

#include <alsa/asoundlib.h>

#include <memory>
#include <string>

#include "platform/media/device_lists.h"

namespace platform {
namespace {

// These deleters release each ALSA handle and info block on every early return below.
struct CtlCloser {
    void operator()(snd_ctl_t* ctl) const { snd_ctl_close(ctl); }
};
struct CardInfoFree {
    void operator()(snd_ctl_card_info_t* info) const { snd_ctl_card_info_free(info); }
};
struct PcmInfoFree {
    void operator()(snd_pcm_info_t* info) const { snd_pcm_info_free(info); }
};

void AddCardMicrophones(int card, std::vector<MediaDevice>& microphones) {
    // Card 3's control device is named "hw:3".
    const std::string cardName = "hw:" + std::to_string(card);
    snd_ctl_t* rawCtl = nullptr;
    // A card whose control device cannot be opened adds nothing to the list.
    if (snd_ctl_open(&rawCtl, cardName.c_str(), 0) < 0) return;
    std::unique_ptr<snd_ctl_t, CtlCloser> ctl(rawCtl);

    snd_ctl_card_info_t* rawCardInfo = nullptr;
    if (snd_ctl_card_info_malloc(&rawCardInfo) < 0) return;
    std::unique_ptr<snd_ctl_card_info_t, CardInfoFree> cardInfo(rawCardInfo);
    // A failure to allocate or query the card's info skips the whole card, since the card name is
    // part of every entry.
    if (snd_ctl_card_info(ctl.get(), cardInfo.get()) < 0) return;

    snd_pcm_info_t* rawPcmInfo = nullptr;
    if (snd_pcm_info_malloc(&rawPcmInfo) < 0) return;
    std::unique_ptr<snd_pcm_info_t, PcmInfoFree> pcmInfo(rawPcmInfo);

    // Starting from -1, snd_ctl_pcm_next_device yields the first device and sets -1 after the
    // last, which ends the loop.
    int device = -1;
    while (snd_ctl_pcm_next_device(ctl.get(), &device) == 0 && device >= 0) {
        snd_pcm_info_set_device(pcmInfo.get(), static_cast<unsigned>(device));
        // Only subdevice 0 in the capture direction is asked about, so a device appears once
        // whatever its subdevice count.
        snd_pcm_info_set_subdevice(pcmInfo.get(), 0);
        snd_pcm_info_set_stream(pcmInfo.get(), SND_PCM_STREAM_CAPTURE);
        if (snd_ctl_pcm_info(ctl.get(), pcmInfo.get()) < 0) continue;  // no capture stream
        MediaDevice microphone;
        microphone.kind = MediaKind::Audio;
        microphone.friendlyName =
            std::string(snd_ctl_card_info_get_name(cardInfo.get())) + ": " + snd_pcm_info_get_name(pcmInfo.get());
        microphone.inputFormat = "alsa";
        // plughw lets ALSA convert rate and format. Card 1, device 0 gives "plughw:1,0".
        microphone.url = "plughw:" + std::to_string(card) + "," + std::to_string(device);
        microphones.push_back(std::move(microphone));
    }
}

}  // namespace

std::vector<MediaDevice> ListAlsaMicrophones() {
    std::vector<MediaDevice> microphones;
    int card = -1;
    while (snd_card_next(&card) == 0 && card >= 0) AddCardMicrophones(card, microphones);
    return microphones;
}

}  // namespace platform
