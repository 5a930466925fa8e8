#pragma once
// PageSide: how the native side of hosted controls reaches the page's
// script: one JSON text per message, delivered in order.
//
//   {"kind":"members","proxy":ID,"interface":{...},"events":{...}}
//        the proxy's methods, properties and events (control_members.h)
//   {"kind":"inert","proxy":ID}      the object stays an inert element
//   {"kind":"mirror","proxy":ID,"values":{"Name":VALUE,...}}
//   {"kind":"event","proxy":ID,"name":NAME,"args":[VALUE,...]}
//
// The WebKitGTK back end runs them in the page's frames; tests script the
// page side themselves.

#include <string>

namespace platform::web {

class PageSide {
public:
    virtual void Send(const std::string& message) = 0;

protected:
    ~PageSide() = default;
};

}  // namespace platform::web
