#include "platform/forms/forms_backend.h"

#include "platform/forms/headless_forms_backend.h"

namespace platform::forms {
namespace {

std::unique_ptr<FormsBackend>& Installed() {
    // Never destroyed: components freed by other static objects at exit
    // still stop their timers and peers through it.
    static auto* backend = new std::unique_ptr<FormsBackend>();
    return *backend;
}

}  // namespace

FormsBackend& CurrentFormsBackend() {
    std::unique_ptr<FormsBackend>& backend = Installed();
    if (!backend) backend = std::make_unique<HeadlessFormsBackend>();
    return *backend;
}

void InstallFormsBackend(std::unique_ptr<FormsBackend> backend) { Installed() = std::move(backend); }

}  // namespace platform::forms
