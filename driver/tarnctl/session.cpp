/*
 * Connects a command to the card service on first use and turns status codes into errors a user
 * can read. The client is kept in the session, so the later requests of a command share one
 * connection. Check throws for a status other than kOk, with its wording from StatusText.
 */
#include "driver/tarnctl/session.h"

#include "driver/service/mixer_store.h"

namespace tarnctl {

// The start flag counts only for the call that makes the connection; once there is a client it is
// ignored. A failed attempt leaves client_ empty, so a later call tries again.
tarn::cardclient::CardClient& Session::client(bool start) {
  if (!client_) {
    std::string error;
    tarn::cardclient::ConnectOptions options;
    options.startService = start;
    client_ = tarn::cardclient::CardClient::Connect(options, &error);
    if (!client_) throw ServiceError("no card service reachable: " + error);
  }
  return *client_;
}

void Session::Check(std::int32_t status, const std::string& what) {
  if (status != tarn::proto::kOk) throw ServiceError(what + " failed: " + StatusText(status));
}

// Covers the client library's own codes as well as those of the protocol. A code without a case is
// shown by its number.
std::string StatusText(std::int32_t status) {
  namespace p = tarn::proto;
  switch (status) {
    case p::kOk: return "ok";
    case tarn::cardclient::kConnectionLost: return "the card service went away";
    case tarn::cardclient::kNoAnswer: return tarn::cardclient::kNoAnswerText;
    case p::kMmError: return "error (1)";
    case p::kMmBadDeviceId: return "bad device id (2)";
    case p::kMmInvalHandle: return "invalid handle (5)";
    case p::kMmNoDriver: return "no driver (6)";
    case p::kMmNotSupported: return "not supported (8)";
    case p::kMmInvalParam: return "invalid parameter (11)";
    case p::kBadRequest: return "bad request";
    case p::kBadVersion: return "protocol version mismatch";
    case p::kUnknownOp: return "unknown request";
    case p::kNoSuchCard: return "no such card";
    case p::kBadSource: return "the source cannot be played";
    case p::kNotStoredDenied:
      return std::string("the card cannot store its mixer state: ") + tarn::service::kMixerIni +
             " cannot be written (the value is in effect and is stored once the file can be written)";
    case p::kNotStoredFull:
      return std::string("the card cannot store its mixer state: the disk is full (the value is in effect "
                         "and is stored once there is room)");
    default: return "error " + std::to_string(status);
  }
}

}  // namespace tarnctl
