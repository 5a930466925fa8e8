#pragma once
// The capture graph builder: connects a graph's sources to its writer and
// finds the camera's stream configuration (its frame sizes and the choice
// of one). A thin helper over CaptureGraph, used on the building thread.

#include <memory>
#include <vector>

#include "platform/media/capture_graph.h"

namespace platform {

class CaptureGraphBuilder {
public:
    void SetFiltergraph(std::shared_ptr<CaptureGraph> graph) { graph_ = std::move(graph); }
    const std::shared_ptr<CaptureGraph>& Filtergraph() const { return graph_; }

    // Renders the capture stream of the kind into the graph's writer
    // (CaptureGraph::Connect); kMediaUnexpected without a graph.
    MediaResult RenderStream(MediaKind kind);

    // The camera's stream configuration: false when there is no camera or it
    // does not list its capabilities; otherwise its capabilities in order.
    bool FindVideoStreamConfig(std::vector<VideoCapability>& capabilities) const;
    MediaResult SetVideoFormat(const VideoCapability& capability, int32_t width, int32_t height);

private:
    std::shared_ptr<CaptureGraph> graph_;
};

}  // namespace platform
