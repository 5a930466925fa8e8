/*
 * Unlinks the output on destruction unless Keep ran first; Keep also drops the signal-time
 * removal.
 */
#include "wmcutter/pending_output.h"

#include <unistd.h>

namespace wmcutter {

PendingOutput::PendingOutput(std::string path) : path_(std::move(path)), removal_(path_) {}

PendingOutput::~PendingOutput() {
    if (!kept_) ::unlink(path_.c_str());
}

void PendingOutput::Keep() {
    kept_ = true;
    removal_.Drop();
}

}  // namespace wmcutter
