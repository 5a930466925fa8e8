// The page side of hosted controls, run at document start in every frame.
// The native side puts two things in front of it:
//   var kvdHostable = {"<CLSID upper case, no braces>": {"interface": {...}, "events": {...}}, ...};
// (the hostable classes with their members, control_members.h), and the
// message handler "kvdControls".
//
// Each <object> whose classid is "clsid:" + a hostable CLSID becomes a
// proxy element (a <div> keeping the object's id, name, class, style and
// size) before any later script of the page runs: a MutationObserver sees
// it as the parser inserts it, and the parser runs microtasks before each
// script. The proxy's methods and properties post calls and puts in order;
// a get answers the last value the native side pushed (the mirror); a
// method returns its last result from the mirror. Events reach, in order,
// <script for="ID" event="Name(args)"> blocks, attachEvent handlers, the
// onName property and addEventListener listeners (a CustomEvent whose
// detail is the argument list).
//
// Boxes: each proxy reports its box in device pixels of the top frame
// whenever it changes (checked every animation frame). A frame
// passes its boxes to its parent by postMessage; the parent adds the frame
// element's offset, keeps them and sends them again when the frame element
// moves, and takes from a child frame only the boxes of proxies named in
// it or in the frames below it.
//
// Frames: every frame has a name of its own, random, made here at
// document start: its proxies' names begin with it. A frame tells its
// parent its name when its document starts ("kvdControlsFrame"), and each
// parent passes the names of the frames below up, so that every frame
// knows which child frame each name below it came through; a child's new
// document forgets what came through that child before. Names, never
// positions, say which frame a box comes from.
//
// The native side's answers for this frame's proxies come from the
// frame's watcher (page_frame.js, in a script world of its own) over a
// private element, which this script hands the watcher at document start
// with the frame's name and key, and they reach no other frame.
//
// Keys: any frame, of any origin, can post to the handler. Each frame's
// messages carry its secret key, made here at document start and kept in
// this closure, so that the native side answers a proxy only from the
// frame that created it; its placer key goes up with its boxes, since the
// frames above it place its controls. Every function used with the key is
// taken before the page's own scripts run, and the key never passes
// through anything a page could replace.
(function () {
  "use strict";
  if (window.__kvdControls) return;
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kvdControls;
  if (!handler) return;
  var send = Function.prototype.call.bind(handler.postMessage, handler);
  var stringify = JSON.stringify;
  var random = crypto.getRandomValues.bind(crypto);
  function randomKey() {
    var bytes = random(new Uint8Array(16)), key = "";
    for (var i = 0; i < bytes.length; ++i) key += (bytes[i] < 16 ? "0" : "") + bytes[i].toString(16);
    return key;
  }
  var frameKey = randomKey(), placerKey = randomKey();
  // Every message is an object text; the key goes in by concatenation.
  var post = function (message) { send('{"frame":"' + frameKey + '",' + stringify(message).slice(1)); };

  var frameName = "f-" + randomKey().slice(0, 16);
  var prefix = frameName + ":";
  var isTop = window === window.parent;
  var postToParent = Function.prototype.call.bind(window.parent.postMessage, window.parent);
  var proxies = {};   // proxy name -> state
  var childBoxes = Object.create(null);   // a child frame's proxy name -> {source, box, lastBox}
  // A frame's name below this one -> the child it came through; as many as
  // the native side registers.
  var childFrames = Object.create(null), childFrameCount = 0, maxChildFrames = 1024;
  var count = 0;

  // The handshake with this frame's watcher (page_frame.js), over an
  // element nobody else holds.
  var dispatch = Function.prototype.call.bind(EventTarget.prototype.dispatchEvent);
  var listen = Function.prototype.call.bind(EventTarget.prototype.addEventListener);
  var unlisten = Function.prototype.call.bind(EventTarget.prototype.removeEventListener);
  var parse = JSON.parse;
  var FrameEvent = MouseEvent, KeysEvent = CustomEvent;
  var channel = document.createElement("span");
  function introduce() {
    dispatch(document, new FrameEvent("kvdcontrolsframe", {relatedTarget: channel}));
    dispatch(channel, new KeysEvent("kvdcontrolskeys", {detail: frameName + " " + frameKey}));
  }
  listen(document, "kvdcontrolswatch", introduce);
  listen(channel, "kvdcontrolsready", function () { unlisten(document, "kvdcontrolswatch", introduce); });
  listen(channel, "kvdcontrolsmessage", function (event) { receive(parse(event.detail)); });
  introduce();

  function classOf(object) {
    var text = (object.getAttribute("classid") || "").trim();
    var match = /^clsid:\{?([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})\}?$/i.exec(text);
    if (!match) return null;
    var clsid = match[1].toUpperCase();
    return Object.prototype.hasOwnProperty.call(kvdHostable, clsid) ? clsid : null;
  }

  // "Name(a, b)" -> {name, params}; a name alone takes the event's own parameter names.
  function parseEvent(text, events) {
    var match = /^\s*([A-Za-z_$][\w$]*)\s*(?:\(([^)]*)\))?\s*;?\s*$/.exec(text || "");
    if (!match || !Object.prototype.hasOwnProperty.call(events, match[1])) return null;
    var params = match[2] === undefined ? events[match[1]].slice()
                                        : match[2].split(",").map(function (p) { return p.trim(); }).filter(Boolean);
    return {name: match[1], params: params};
  }

  function isScriptLanguage(script) {
    var type = (script.getAttribute("type") || script.getAttribute("language") || "").trim().toLowerCase();
    return type === "" || /^(text\/|application\/)?(x-)?(java|j|ecma)script[\d.]*$/.test(type) || type === "module";
  }

  // The <script for event> handlers of a proxy for event `name`, in
  // document order; each block is compiled once, when first needed (blocks
  // the parser adds later count from then on).
  var compiled = new WeakMap();   // script element -> {name, run} or null
  function scriptHandlers(state, name) {
    var handlers = [];
    var scripts = document.getElementsByTagName("script");
    for (var i = 0; i < scripts.length; ++i) {
      var script = scripts[i];
      if ((script.getAttribute("for") || "").trim() !== state.id) continue;
      if (!compiled.has(script)) compiled.set(script, compileHandler(state, script));
      var handler = compiled.get(script);
      if (handler && handler.name === name) handlers.push(handler.run);
    }
    return handlers;
  }
  function compileHandler(state, script) {
    var parsed = parseEvent(script.getAttribute("event"), state.events);
    if (!parsed) return null;
    if (!isScriptLanguage(script)) {
      console.warn("kvd: a handler for " + state.id + "." + parsed.name + " is not JavaScript; it cannot run");
      return null;
    }
    try {
      return {name: parsed.name, run: Function.apply(null, parsed.params.concat([script.text]))};
    } catch (e) {
      console.error(e);
      return null;
    }
  }

  function eventName(state, name) {
    name = String(name);
    if (Object.prototype.hasOwnProperty.call(state.events, name)) return name;
    if (/^on/i.test(name) && Object.prototype.hasOwnProperty.call(state.events, name.slice(2))) return name.slice(2);
    return null;
  }

  function deliver(state, name, args) {
    var element = state.element;
    var call = function (f) { try { f.apply(element, args); } catch (e) { console.error(e); } };
    scriptHandlers(state, name).forEach(call);
    (state.attached[name] || []).slice().forEach(call);
    var property = element["on" + name];
    if (typeof property === "function") call(property);
    element.dispatchEvent(new CustomEvent(name, {detail: args}));
  }

  function defineMembers(state, description) {
    var element = state.element, proxy = state.proxy;
    Object.keys(description.methods).forEach(function (name) {
      Object.defineProperty(element, name, {configurable: true, value: function () {
        var args = Array.prototype.slice.call(arguments).map(function (a) { return a === undefined ? null : a; });
        post({kind: "call", proxy: proxy, member: name, args: args});
        return state.mirror[name];
      }});
    });
    Object.keys(description.properties).forEach(function (name) {
      var access = description.properties[name];
      Object.defineProperty(element, name, {configurable: true,
        get: function () { return access.get ? state.mirror[name] : undefined; },
        set: function (value) {
          if (access.put) post({kind: "put", proxy: proxy, member: name, args: [value === undefined ? null : value]});
        }});
    });
    element.attachEvent = function (name, f) {
      var event = eventName(state, name);
      if (!event || typeof f !== "function") return false;
      (state.attached[event] = state.attached[event] || []).push(f);
      return true;
    };
    element.detachEvent = function (name, f) {
      var event = eventName(state, name), list = event && state.attached[event];
      if (!list) return;
      var at = list.indexOf(f);
      if (at >= 0) list.splice(at, 1);
    };
  }

  // The proxy's box in device pixels of this frame's viewport, and whether it shows.
  function localBox(element) {
    var scale = window.devicePixelRatio || 1;
    var rect = element.getBoundingClientRect();
    var style = window.getComputedStyle(element);
    var inView = rect.right > 0 && rect.bottom > 0 && rect.left < window.innerWidth && rect.top < window.innerHeight;
    var visible = element.getClientRects().length > 0 && style.visibility !== "hidden" && inView &&
                  document.visibilityState !== "hidden";
    return {left: rect.left * scale, top: rect.top * scale, width: rect.width * scale, height: rect.height * scale,
            visible: visible};
  }

  // Sends `box` unless it is the one last sent for `holder` (a proxy's
  // state or a child frame's entry, each with its frame's placer key).
  function sendBox(proxy, box, holder) {
    var key = JSON.stringify(box);
    if (key === holder.lastBox) return;
    holder.lastBox = key;
    if (isTop) {
      post({kind: "box", proxy: proxy, placer: holder.placer, left: box.left, top: box.top, width: box.width,
            height: box.height, visible: box.visible});
    } else {
      postToParent({kvdControlsBox: {proxy: proxy, box: box, placer: holder.placer}}, "*");
    }
  }

  function reportBoxes() {
    reportChildBoxes();
    Object.keys(proxies).forEach(function (proxy) {
      var state = proxies[proxy];
      sendBox(proxy, localBox(state.element), state);
    });
  }
  // Layout moves a box without resizing it; a check per frame catches every
  // change (scrolls, resizes and visibility changes among them).
  (function watch() { reportBoxes(); window.requestAnimationFrame(watch); })();

  function replace(object, clsid) {
    var description = kvdHostable[clsid];
    var element = document.createElement("div");
    ["id", "name", "class", "style", "width", "height", "title"].forEach(function (attribute) {
      if (object.hasAttribute(attribute)) element.setAttribute(attribute, object.getAttribute(attribute));
    });
    // An <object> is inline-block sized by width and height; so is its proxy.
    element.style.display = element.style.display || "inline-block";
    ["width", "height"].forEach(function (side) {
      var value = object.getAttribute(side);
      if (value && !element.style[side]) element.style[side] = /^\d+$/.test(value) ? value + "px" : value;
    });
    var proxy = prefix + (++count);
    var state = {proxy: proxy, id: object.id || object.getAttribute("name") || "", element: element, mirror: {},
                 attached: {}, events: description.events, lastBox: null, placer: placerKey};
    defineMembers(state, description.interface);
    proxies[proxy] = state;
    object.parentNode.replaceChild(element, object);
    var name = object.getAttribute("name");
    if (name && !(name in document)) document[name] = element;
    post({kind: "create", proxy: proxy, classid: "clsid:" + clsid, placer: placerKey});
  }

  function scan(node) {
    if (node.nodeType !== 1) return;
    var found = node.tagName === "OBJECT" ? [node] : Array.prototype.slice.call(node.getElementsByTagName("object"));
    found.forEach(function (object) {
      var clsid = classOf(object);
      if (clsid && object.parentNode) replace(object, clsid);
    });
  }
  new MutationObserver(function (records) {
    records.forEach(function (record) { Array.prototype.forEach.call(record.addedNodes, scan); });
  }).observe(document, {childList: true, subtree: true});

  // "members" repeats what kvdHostable gave the proxy at its creation (the
  // proxy needs its members before the page's next script, which runs
  // before any answer arrives), so it is not read.
  function receive(message) {
    var state = proxies[message.proxy];
    if (!state) return;
    if (message.kind === "mirror") {
      state.mirror = message.values;
    } else if (message.kind === "event") {
      deliver(state, message.name, message.args);
    } else if (message.kind === "inert") {
      delete proxies[message.proxy];
    }
  }

  // The boxes of child frames' proxies, kept so that they follow when the
  // frame element moves (the child's own view does not change then).
  function frameElementOf(source) {
    var elements = document.querySelectorAll("iframe, frame");
    for (var i = 0; i < elements.length; ++i) if (elements[i].contentWindow === source) return elements[i];
    return null;
  }
  // Whether `proxy` is named in the child frame `source` or below it: a
  // frame places only its own controls.
  function ownsProxy(source, proxy) {
    var colon = proxy.lastIndexOf(":");
    return colon > 0 && childFrames[proxy.slice(0, colon)] === source;
  }
  // A frame's name, from the child frame `source` (its own, or relayed
  // from below it).
  function frameStarted(source, name, relayed) {
    if (!relayed) {
      // The child's new document: what came through it before is gone.
      for (var known in childFrames) {
        if (childFrames[known] === source) { delete childFrames[known]; --childFrameCount; }
      }
      for (var proxy in childBoxes) if (childBoxes[proxy].source === source) delete childBoxes[proxy];
    }
    if (name in childFrames || childFrameCount >= maxChildFrames) return;
    childFrames[name] = source;
    ++childFrameCount;
    if (!isTop) postToParent({kvdControlsFrame: name, relayed: true}, "*");
  }
  function reportChildBoxes() {
    Object.keys(childBoxes).forEach(function (proxy) {
      var child = childBoxes[proxy];
      var frame = frameElementOf(child.source);
      if (!frame) { delete childBoxes[proxy]; return; }
      // The frame's content box, in device pixels of this frame's view.
      var scale = window.devicePixelRatio || 1;
      var rect = frame.getBoundingClientRect();
      var style = window.getComputedStyle(frame);
      var left = rect.left + frame.clientLeft + parseFloat(style.paddingLeft || "0");
      var top = rect.top + frame.clientTop + parseFloat(style.paddingTop || "0");
      var inner = child.box;
      var box = {left: inner.left + left * scale, top: inner.top + top * scale, width: inner.width,
                 height: inner.height, visible: inner.visible && localBox(frame).visible};
      sendBox(proxy, box, child);
    });
  }

  window.addEventListener("message", function (event) {
    var data = event.data;
    if (!data || typeof data !== "object") return;
    if (typeof data.kvdControlsFrame === "string" && frameElementOf(event.source)) {
      frameStarted(event.source, data.kvdControlsFrame, data.relayed === true);
    } else if (data.kvdControlsBox && frameElementOf(event.source) &&
               ownsProxy(event.source, String(data.kvdControlsBox.proxy))) {
      var proxy = String(data.kvdControlsBox.proxy);
      childBoxes[proxy] = {source: event.source, box: data.kvdControlsBox.box, lastBox: null,
                           placer: String(data.kvdControlsBox.placer)};
      reportChildBoxes();
    } else if (data.kvdControlsGone && frameElementOf(event.source)) {
      // A child frame's page went: its proxies' boxes are no longer ours.
      var gone = data.kvdControlsGone;
      for (var i = 0; i < gone.length; ++i) {
        var entry = childBoxes[String(gone[i])];
        if (entry && entry.source === event.source) delete childBoxes[String(gone[i])];
      }
      if (!isTop) postToParent({kvdControlsGone: gone}, "*");
    }
  }, true);

  // The watcher tells the native side, which releases the frame's
  // controls; this tells the frames above.
  window.addEventListener("pagehide", function () {
    var gone = Object.keys(proxies);
    if (!isTop && gone.length) postToParent({kvdControlsGone: gone}, "*");
    proxies = {};
  });

  if (!isTop) postToParent({kvdControlsFrame: frameName}, "*");
  Object.defineProperty(window, "__kvdControls", {value: Object.freeze({})});
})();
