/*
 * Forwards the builder's calls to its graph, answering kMediaUnexpected when no graph is set; the
 * stream configuration lookup gives false both without a camera and with an empty capability list.
 */
#include "platform/media/capture_graph_builder.h"

namespace platform {

MediaResult CaptureGraphBuilder::RenderStream(MediaKind kind) {
    if (!graph_) return kMediaUnexpected;
    return graph_->Connect(kind);
}

bool CaptureGraphBuilder::FindVideoStreamConfig(std::vector<VideoCapability>& capabilities) const {
    if (!graph_ || !graph_->Source(MediaKind::Video)) return false;
    capabilities = graph_->VideoCapabilities();
    return !capabilities.empty();
}

MediaResult CaptureGraphBuilder::SetVideoFormat(const VideoCapability& capability, int32_t width, int32_t height) {
    if (!graph_) return kMediaUnexpected;
    return graph_->SetVideoCaptureFormat(capability, width, height);
}

}  // namespace platform
