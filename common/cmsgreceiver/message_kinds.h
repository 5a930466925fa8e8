#pragma once
// The kinds of message that a CMsgStation broadcasts to its receivers. A
// message is a kind, a pointer-sized value p1 and a 32-bit value p2; the kind
// fixes what both mean.
//
//   kind  name              sent by                         p1
//      0  MSG_STATION_GONE  a station being destroyed       the station
//      1  MSG_NOTIFY        CMsgStation::NotifyAll          a StationNotification*
//      1  MSG_CLIENT_START  data server, command Start      the client
//      2  MSG_CLIENT_STOP   data server, command Stop       the client
//      3  MSG_CLIENT_PAUSE  data server, command PauseToggle the client
//      5  MSG_CLIENT_JOIN   data server, command Register   the client
//      6  MSG_CLIENT_GONE   data server, connection ended   the client
//
// p2 is 0 for every kind. Kind 1 has two readings: a plain CMsgReceiver takes
// it as MSG_NOTIFY, the server's processors replace OnMessage and take it as
// MSG_CLIENT_START. Kind 4 is not used. The client kinds are sent only by the
// capture server's data server; their p1 points at its shared client object
// (capserver::Client), alive for the whole broadcast. Kinds never leave the
// process.

namespace common {

inline constexpr int MSG_STATION_GONE = 0;
inline constexpr int MSG_NOTIFY = 1;
inline constexpr int MSG_CLIENT_START = 1;
inline constexpr int MSG_CLIENT_STOP = 2;
inline constexpr int MSG_CLIENT_PAUSE = 3;
inline constexpr int MSG_CLIENT_JOIN = 5;
// A registered client's connection has ended: receivers drop what they hold
// of it, so that its socket is closed and never reaches a later client.
inline constexpr int MSG_CLIENT_GONE = 6;

}  // namespace common
