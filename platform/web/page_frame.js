// The watcher of a frame's document, run at document start in every frame
// in a script world of its own: the page's scripts share the document with
// it but not its objects, its built-ins or its message handler
// "kvdFrames", so whatever they do, what it tells the native side is the
// frame's own word (frame_message.h):
//   - the frame's name and key, which the page side (page_controls.js)
//     hands it at document start over a private element of its own;
//   - that it waits for its messages; it hands each to the page side over
//     that element, and waits again;
//   - that the frame's document went (pagehide, which a removed frame's
//     document gets too); the native side then releases its controls.
// The native side refuses a frame it does not take, and the watcher then
// stops asking.
//
// The handshake: the page side dispatches "kvdcontrolsframe" on the
// document, a MouseEvent whose relatedTarget is its element (DOM nodes
// cross script worlds, objects do not), then "kvdcontrolskeys" on the
// element with "NAME KEY" as its detail. Either script may run first: the
// watcher asks the page side to do it again with "kvdcontrolswatch", and
// answers "kvdcontrolsready" on the element once it has the keys. All of
// it happens at document start, before any script of the page's can listen.
(function () {
  "use strict";
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kvdFrames;
  if (!handler) return;
  var post = function (message) { return handler.postMessage(JSON.stringify(message)); };
  var channel = null, name = null;

  function poll() {
    post({kind: "poll", name: name}).then(function (messages) {
      for (var i = 0; i < messages.length; ++i) {
        channel.dispatchEvent(new CustomEvent("kvdcontrolsmessage", {detail: String(messages[i])}));
      }
      poll();
    }, function () { /* refused: this frame hosts nothing */ });
  }

  function onKeys(event) {
    channel.removeEventListener("kvdcontrolskeys", onKeys);
    var keys = String(event.detail).split(" ");
    name = keys[0];
    post({kind: "frame", name: name, key: keys[1]}).then(poll, function () { name = null; });
    channel.dispatchEvent(new CustomEvent("kvdcontrolsready"));
  }

  function onFrame(event) {
    if (!event.relatedTarget) return;
    document.removeEventListener("kvdcontrolsframe", onFrame, true);
    channel = event.relatedTarget;
    channel.addEventListener("kvdcontrolskeys", onKeys);
  }

  document.addEventListener("kvdcontrolsframe", onFrame, true);
  document.dispatchEvent(new Event("kvdcontrolswatch"));
  // First among the window's pagehide listeners, none of the page's can
  // stop it.
  window.addEventListener("pagehide", function () {
    if (name) post({kind: "gone", name: name});
    name = null;
  }, true);
})();
