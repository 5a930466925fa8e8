#pragma once
// PageSide: how the native side of hosted controls reaches the page's
// script: one JSON text per message, for the frame named by the proxy's
// name (up to its last ":"), delivered to that frame only and in order.
//
//   {"kind":"members","proxy":ID,"interface":{...},"events":{...}}
//        the proxy's methods, properties and events (control_members.h)
//   {"kind":"inert","proxy":ID}      the object stays an inert element
//   {"kind":"mirror","proxy":ID,"values":{"Name":VALUE,...}}
//   {"kind":"event","proxy":ID,"name":NAME,"args":[VALUE,...]}
//
// A mirror goes through SendMirror: it may take the place of the proxy's
// mirror that the frame has not taken yet. The WebKitGTK back end hands
// them to each frame's watcher when it asks (frame_mailboxes.h); tests
// script the page side themselves.

#include <string>

namespace platform::web {

class PageSide {
public:
    virtual void Send(const std::string& frame, const std::string& message) = 0;
    virtual void SendMirror(const std::string& frame, const std::string& proxy, const std::string& message) = 0;

protected:
    ~PageSide() = default;
};

}  // namespace platform::web
