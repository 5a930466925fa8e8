// A small program on the launcher's single-instance guard, named by its
// file as the launcher is. A later start hands over its parameters and
// ends with 0; the first prints
//   first
// and then, for each later start,
//   params <parameter>|<parameter>|... presented <times brought to the front>
// It ends when a later start's only parameter is "quit".
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/tone_instance.h"
#include "platform/forms/headless_forms_backend.h"
#include "platform/forms/tapplication.h"
#include "platform/forms/tform.h"

int main() {
    using namespace platform::forms;
    launcher::InitializeOneInstance();
    if (launcher::TOneInstance::Check(true)) {
        launcher::FinalizeOneInstance();
        return 0;
    }
    std::printf("first\n");
    std::fflush(stdout);

    TApplication& application = Application();
    TForm& form = application.CreateForm<TForm>();
    launcher::OneInstance()->OnMessage = [&](const std::vector<std::string>& params) {
        std::string line = "params ";
        for (size_t i = 0; i < params.size(); ++i) line += (i > 0 ? "|" : "") + params[i];
        const auto* peer = static_cast<HeadlessPeer*>(form.Peer());
        line += " presented " + std::to_string(peer != nullptr ? peer->Presented() : -1);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        if (params == std::vector<std::string>{"quit"}) application.Terminate();
    };
    launcher::OneInstance()->StartAnswering();
    application.Run();
    launcher::FinalizeOneInstance();
    return 0;
}
